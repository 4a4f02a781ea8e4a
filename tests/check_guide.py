#!/usr/bin/env python3
"""Checks that every example in the language guide is a program case of the suite, verbatim:
the program block equals the case's .vorn file and the output block its .out file; a shell
example's arguments equal the case's .args and what follows the command its .out.

    check_guide.py GUIDE CASES_DIR
"""
import re
import shlex
import sys

EXAMPLE = re.compile(r"<!-- case: (\S+) -->\n```vorn\n(.*?)```\n\n`[^`]*` prints:\n\n```text\n(.*?)```", re.S)
SHELL_EXAMPLE = re.compile(r"<!-- case: (\S+) -->\n```sh\n\$ vorn (.*?)\n(.*?)```", re.S)


def differences(cases, name, expected):
    """The files of case `name` whose contents differ from `expected` (suffix: text)."""
    found = []
    for suffix, shown in expected:
        try:
            actual = open(f"{cases}/{name}{suffix}", encoding="utf-8").read()
        except OSError as error:
            actual = f"<{error}>"
        if actual != shown:
            found.append(f"FAIL {name}{suffix}: the guide shows {shown!r}, the case holds {actual!r}")
    return found


def main():
    guide, cases = sys.argv[1], sys.argv[2]
    text = open(guide, encoding="utf-8").read()
    examples = EXAMPLE.findall(text)
    problems = []
    for name, program, output in examples:
        problems += differences(cases, name, ((".vorn", program), (".out", output)))
    shell_examples = SHELL_EXAMPLE.findall(text)
    for name, command, output in shell_examples:
        arguments = "".join(argument + "\n" for argument in shlex.split(command))
        problems += differences(cases, name, ((".args", arguments), (".out", output)))
    for problem in problems:
        print(problem)
    failed = len(problems)
    checked = len(examples) + len(shell_examples)
    markers = text.count("<!-- case:")
    if markers != checked:
        failed += markers - checked
        print(f"FAIL {markers - checked} example markers are not followed by an example and its output")
    print(f"{checked * 2 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
