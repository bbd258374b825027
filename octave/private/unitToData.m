function x = unitToData(u, lo, hi)
  % Unit positions in the data's units; the upper end is HI itself, which
  % lo + (hi - lo) * 1 can miss by a rounding.
  x = lo + (hi - lo) * u;
  x(u == 1) = hi;
end
