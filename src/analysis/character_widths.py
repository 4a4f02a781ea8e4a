#!/usr/bin/env python3
"""Writes character_widths.inc beside this script: the columns a terminal gives each character,
from Debian's unicode-data files, as ranges of code points that take none or two (every other
takes one), so that a report's caret stands under its character whatever the C library's
locales are.

    character_widths.py [UCD_FOLDER] [OUTPUT]     (default /usr/share/unicode, the .inc beside)

None: nonspacing and enclosing marks (Mn, Me), format characters (Cf) but the soft hyphen and
the prepended concatenation marks (the Arabic number sign), which show as one, the Hangul jamo
vowels and final consonants that join the syllable before them, and the other default-ignorable
code points. Two: East_Asian_Width W (wide) and F (fullwidth), the code points the standard
keeps for ideographs not yet assigned among them; the ambiguous ones (A) take one, as outside
East Asian locales."""
import os
import sys

folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "character_widths.inc")


def ranges(path, wanted):
    found = set()
    with open(os.path.join(folder, path), encoding="utf-8") as data:
        for line in data:
            fields = [f.strip() for f in line.split("#")[0].split(";")]
            if len(fields) < 2 or fields[1] not in wanted:
                continue
            first, _, last = fields[0].partition("..")
            found.update(range(int(first, 16), int(last or first, 16) + 1))
    return found


none = ranges("extracted/DerivedGeneralCategory.txt", {"Mn", "Me", "Cf"})
none |= ranges("DerivedCoreProperties.txt", {"Default_Ignorable_Code_Point"})
none |= set(range(0x1160, 0x1200)) | set(range(0xD7B0, 0xD800))  # jamo that join the syllable
none.discard(0x00AD)
none -= ranges("PropList.txt", {"Prepended_Concatenation_Mark"})  # signs that show before the digits they span
wide = ranges("EastAsianWidth.txt", {"W", "F"}) - none

widths = {code: 0 for code in none}
widths.update({code: 2 for code in wide})
runs = []
for code in sorted(widths):
    width = widths[code]
    if runs and runs[-1][1] == code - 1 and runs[-1][2] == width:
        runs[-1][1] = code
    else:
        runs.append([code, code, width])

with open(output, "w", encoding="utf-8") as out:
    out.write("// Made by character_widths.py from Debian's unicode-data: do not edit.\n")
    for first, last, width in runs:
        out.write(f"{{0x{first:04X}, 0x{last:04X}, {width}}},\n")
