"""Shared by the Python end-to-end checks: counts of checks passed and failed, and the
closing line, as tests/checks.sh gives the shell ones."""
import sys

passed = failed = 0


def check(name, condition, detail=""):
    global passed, failed
    if condition:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {name}: {detail}")


def finish():
    """Prints the closing count and exits non-zero when anything failed."""
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
