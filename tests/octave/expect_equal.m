function expect_equal (actual, expected, why)
  % EXPECT_EQUAL  Fails with WHY unless ACTUAL and EXPECTED are isequal.
  % (assert's third argument is a tolerance, not a message, hence this.)
  if (! isequal (actual, expected))
    error ('%s:\n  expected %s\n  got      %s', why, describe (expected), describe (actual));
  end
end

function text = describe (value)
  if ((isnumeric (value) || islogical (value)) && ndims (value) == 2 && numel (value) <= 8)
    text = mat2str (value, 17);
  elseif (ischar (value) && rows (value) <= 1)
    text = ['''' value ''''];
  elseif (iscellstr (value) && numel (value) <= 8)
    text = ['{' strjoin(value(:)', ' ') '}'];
  else
    text = sprintf ('%s of size %s', class (value), mat2str (size (value)));
  end
end
