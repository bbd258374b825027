function expect_error_message (call, pattern, why)
  % EXPECT_ERROR_MESSAGE  Fails with WHY unless CALL() raises an error whose
  % message matches the regular expression PATTERN.
  try
    call ();
  catch err
    if (isempty (regexp (err.message, pattern, 'once')))
      error ('%s: expected an error matching "%s", got "%s"', why, pattern, err.message);
    end
    return;
  end
  error ('%s: expected an error matching "%s", but the call succeeded', why, pattern);
end
