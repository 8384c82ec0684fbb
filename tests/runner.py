"""The loop the process-level test scripts share: each test runs, a line
"ok   NAME" or "FAIL NAME: why" is printed for it, and the status is 1 when
any failed."""
import sys


def run_tests(tests, *args):
    failed = 0
    for test in tests:
        try:
            test(*args)
            print(f"ok   {test.__name__}")
        except Exception as e:  # report every test, then fail
            failed += 1
            print(f"FAIL {test.__name__}: {e!r}" if not str(e) else f"FAIL {test.__name__}: {e}")
    sys.exit(1 if failed else 0)
