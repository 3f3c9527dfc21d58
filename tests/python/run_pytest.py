"""Runs pytest on the given files for CTest and tells CTest when nothing ran.

Exit status 77 (the tests' SKIP_RETURN_CODE) when pytest is not installed,
when no test was collected, or when every test skipped itself, with the
reasons on standard output; otherwise pytest's own status.
"""

import sys

SKIPPED = 77

try:
    import pytest
except ImportError as e:
    print(f"SKIPPED: pytest is not installed for {sys.executable} ({e}); "
          "install the Debian package python3-pytest")
    sys.exit(SKIPPED)


class Outcomes:
    def __init__(self):
        self.ran = 0
        self.skips = []

    def pytest_runtest_logreport(self, report):
        if report.skipped:
            reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
            self.skips.append(f"{report.nodeid}: {reason}")
        elif report.when == "call":
            self.ran += 1


def main():
    outcomes = Outcomes()
    status = pytest.main(["-p", "no:cacheprovider", "-rs", *sys.argv[1:]], plugins=[outcomes])
    if status == pytest.ExitCode.NO_TESTS_COLLECTED:
        print("SKIPPED: pytest collected no tests")
        sys.exit(SKIPPED)
    if status == pytest.ExitCode.OK and outcomes.ran == 0 and outcomes.skips:
        print("SKIPPED: every test skipped itself:")
        for line in outcomes.skips:
            print("  " + line)
        sys.exit(SKIPPED)
    sys.exit(int(status))


# A process a test starts by spawning (a Dask worker, a pool's process)
# imports this file again as its main module: it must not run the tests.
if __name__ == "__main__":
    main()
