"""docs/tools.md names every code vorn-check reports, and only those, with the severity the
table of codes gives it (vorn-check --list-codes) and an anchor for its link, and the causes and the findings told inside
them as vorn-check --explain gives them.

    check_codes_doc.py VORN_CHECK TOOLS_MD"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, finish  # noqa: E402

listed = {}
for line in subprocess.run([sys.argv[1], "--list-codes"], capture_output=True, check=True, text=True).stdout.splitlines():
    name, severity = line.split()[:2]
    listed[name] = severity

documented = {}
anchors = set()  # the places the links of diagnostics and SARIF rules point to
with open(sys.argv[2], encoding="utf-8") as doc:
    for line in doc:
        row = re.match(r"\| (?:<a id=\"([a-z-]+)\"></a>)?`([a-z-]+)` \| ([a-z ()]+) \|", line)
        if row:
            documented.setdefault(row.group(2), []).append(row.group(3))
            if row.group(1):
                check(f"the anchor of {row.group(2)} is its name", row.group(1) == row.group(2), row.group(1))
        anchors |= set(re.findall(r'<a id="([a-z-]+)"></a>', line))

# The pairs told once, as --explain gives them, against the table of docs/tools.md.
told = set()
for name in listed:
    explained = subprocess.run([sys.argv[1], "--explain", name], capture_output=True, check=True, text=True).stdout
    inside = re.search(r"^Told inside it, where they are found on the same word: (.*)\.$", explained, re.M)
    if inside:
        told |= {(name, consequence) for consequence in inside.group(1).split(", ")}
tabled = set()
with open(sys.argv[2], encoding="utf-8") as doc:
    for line in doc:
        row = re.match(r"\| `([a-z-]+)` \| ((?:`[a-z-]+`(?:, )?)+) \|$", line.rstrip("\n"))
        if row:
            tabled |= {(row.group(1), consequence) for consequence in re.findall(r"`([a-z-]+)`", row.group(2))}
check("the pairs told once are those of the table", told == tabled and told, f"code: {told}, docs: {tabled}")

# Every code's link lands on the page: those of vorn-check, and the server's own two.
linked = set(listed) | {"hidden-bytes", "too-many"}
check("every code has its anchor", linked <= anchors, linked - anchors)
check("the documented codes are the listed ones", set(documented) == set(listed),
      f"documented only: {set(documented) - set(listed)}, listed only: {set(listed) - set(documented)}")
for name, severity in listed.items():
    check(f"{name} is documented as a {severity}", any(severity in shown for shown in documented.get(name, [])),
          documented.get(name))
finish()
