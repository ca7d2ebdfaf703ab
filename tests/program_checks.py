"""What the whole-program tests in Python share, as program_checks.sh does for the shell ones:
the list of failed checks, a scratch folder for the test's files, and the closing line that
CTest's log shows with the exit status that says whether everything passed.

A test in a subfolder imports it from the folder above its own:

    sys.path.insert(0, os.path.dirname(HERE))
    sys.dont_write_bytecode = True
    from program_checks import check, run_test
"""

import shutil
import sys
import tempfile

failures = []


def check(condition, what):
    """Passes when `condition` holds; otherwise prints `what` and counts it as a failure."""
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run_test(test, prefix):
    """Runs test(work) in a new folder named from `prefix`, which is removed afterwards with
    everything in it, also when the test raises; then prints how many checks failed and exits
    with 1 if any did, else 0."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        test(work)
    finally:
        shutil.rmtree(work)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)
