#!/usr/bin/env python3
"""Checks that every example in the language guide is a program case of the suite, verbatim:
the program block equals the case's .vorn file and the output block its .out file.

    check_guide.py GUIDE CASES_DIR
"""
import re
import sys

EXAMPLE = re.compile(r"<!-- case: (\S+) -->\n```vorn\n(.*?)```\n\n`[^`]*` prints:\n\n```text\n(.*?)```", re.S)


def main():
    guide, cases = sys.argv[1], sys.argv[2]
    text = open(guide, encoding="utf-8").read()
    examples = EXAMPLE.findall(text)
    failed = 0
    for name, program, output in examples:
        for suffix, shown in ((".vorn", program), (".out", output)):
            try:
                actual = open(f"{cases}/{name}{suffix}", encoding="utf-8").read()
            except OSError as error:
                actual = f"<{error}>"
            if actual != shown:
                failed += 1
                print(f"FAIL {name}{suffix}: the guide shows {shown!r}, the case holds {actual!r}")
    markers = text.count("<!-- case:")
    if markers != len(examples):
        failed += markers - len(examples)
        print(f"FAIL {markers - len(examples)} example markers are not followed by a program and its output")
    print(f"{len(examples) * 2 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
