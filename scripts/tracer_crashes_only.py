#!/usr/bin/env python3
"""Says whether every test a CTest run failed died only of LeakSanitizer's
own tracer crash, so that scripts/test.sh may run those again.

LeakSanitizer (clang 14) checks for leaks at exit from a tracer thread that
stops the others; now and then, mostly on a busy machine while the OpenGL
driver's threads end, that tracer itself takes a segmentation fault
("Tracer caught signal 11" then "LeakSanitizer has encountered a fatal
error") after every case of the program has passed. That is the runtime's
failure, not a finding about the program. A failed entry counts as such a
crash only when its output has the tracer's two lines, GoogleTest's
"[  PASSED  ]" line and no "[  FAILED  ]" line, no leak report and no other
sanitizer report; anything else is a real failure and nothing is run again.

Usage: tracer_crashes_only.py <build folder>
Exit status 0: there were failures and every one is such a crash (their
names are printed); 1: otherwise.
"""
import os
import re
import sys

TRACER_LINES = ("Tracer caught signal", "LeakSanitizer has encountered a fatal error")
REAL_FAILURE = re.compile(
    r"\[  FAILED  \]|ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|Test timeout|\*\*\*Timeout")


def outputs(log_text):
    """Maps each test name of a CTest LastTest.log to its output."""
    result = {}
    pattern = re.compile(r'^"(?P<name>[^"]+)" start time:.*?^Output:\n-+\n(?P<out>.*?)^<end of output>',
                         re.S | re.M)
    for match in pattern.finditer(log_text):
        result[match.group("name")] = match.group("out")
    return result


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 1
    temporary = os.path.join(sys.argv[1], "Testing", "Temporary")
    try:
        with open(os.path.join(temporary, "LastTestsFailed.log"), encoding="utf-8", errors="replace") as f:
            failed = [line.split(":", 1)[1].strip() for line in f if ":" in line]
        with open(os.path.join(temporary, "LastTest.log"), encoding="utf-8", errors="replace") as f:
            logged = outputs(f.read())
    except OSError as error:
        print(f"cannot read the test logs: {error}", file=sys.stderr)
        return 1
    if not failed:
        return 1
    for name in failed:
        out = logged.get(name)
        if out is None or not all(line in out for line in TRACER_LINES) or "[  PASSED  ]" not in out \
                or REAL_FAILURE.search(out):
            return 1
    for name in failed:
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
