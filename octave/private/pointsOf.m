function pts = pointsOf(pts, caller)
  % Points as a full double array of their own shape.
  if ~(isnumeric(pts) || islogical(pts)) || ~isreal(pts)
    error([caller ':badPoints'], 'pts must be a real numeric array');
  end
  pts = full(double(pts));
end
