function u = park_miller_uniform (n, seed)
  % PARK_MILLER_UNIFORM  N pseudo-random values in (0, 1) from the minimal
  % standard generator (Park and Miller, multiplier 16807, modulus 2^31-1).
  % Every product stays below 2^53, so the values are exact and the same on
  % every machine and Octave version, unlike rand's streams.
  u = zeros (n, 1);
  state = seed;
  for k = 1:n
    state = mod (16807 * state, 2147483647);
    u(k) = state / 2147483647;
  end
end
