function expect_same_bits (actual, expected, why)
  % EXPECT_SAME_BITS  Fails with WHY unless ACTUAL and EXPECTED have the same
  % class, size and IEEE bit patterns (so NaN matches NaN and -0 differs from +0).
  expect_equal (class (actual), class (expected), [why ' (class)']);
  expect_equal (size (actual), size (expected), [why ' (size)']);
  if (! isempty (actual))
    mismatch = find (any (num2hex (actual(:)) != num2hex (expected(:)), 2), 1);
    if (! isempty (mismatch))
      error ('%s: element %d is %s (%.17g), expected %s (%.17g)', why, mismatch, ...
             num2hex (actual(mismatch)), actual(mismatch), ...
             num2hex (expected(mismatch)), expected(mismatch));
    end
  end
end
