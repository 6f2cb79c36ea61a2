# Reads ctest's output and prints only what failed, whole: the line of each
# test that did not pass (failed, timed out, crashed, not run) with the
# output ctest shows under it, then ctest's list of the failed tests.
# A test's block runs from its result line ("3/9 Test #3: name ...") to the
# next test's start or result, or to the count of tests passed.
/^ *Start +[0-9]+: / { printing = 0; next }
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  printing = $0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /Skipped|Disabled/
  if (printing) { if (shown++) print ""; print }
  next
}
/^[0-9]+% tests passed/ { printing = 0; next }
/^The following tests FAILED:/ { listing = 1; print ""; print; next }
/^Errors while running CTest/ { listing = 0; next }
listing || printing { print }
