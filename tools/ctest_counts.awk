# Reads ctest's output and prints "PASSED FAILED SKIPPED".
# ctest ends with "X% tests passed, F tests failed out of N", where N counts
# the skipped tests (as passed) but not the disabled ones; both are listed
# as "(Skipped)" and "(Disabled)" under the tests that did not run. A test
# whose program is missing is "(Not Run)" and counted among the failed.
/tests passed, [0-9]+ tests? failed out of [0-9]+/ { failed = $(NF - 5); total = $NF }
/^[ \t]*[0-9]+ - .* \(Skipped\)$/ { skipped++ }
/^[ \t]*[0-9]+ - .* \(Disabled\)$/ { disabled++ }
END { print total - failed - skipped, failed + 0, skipped + disabled }
