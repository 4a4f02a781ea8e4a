#!/usr/bin/env python3
"""Writes unicode_tables.inc beside this script: the characters that look like code and are
not, or that show as nothing, with their names, from Debian's unicode-data files.

    unicode_tables.py [UCD_FOLDER] [OUTPUT]     (default /usr/share/unicode, the .inc beside)

Kinds: a Unicode space (White_Space past ASCII, and the vertical tab and the form feed, which
separate no words either), a character that shows as nothing (Default_Ignorable_Code_Point,
variation selectors aside), a variation selector, and a direction control (Bidi_Control). The
characters that look like code are generate_lookalikes.cpp's, from the security data."""
import os
import sys

# The name a code point that is not yet assigned goes by.
UNASSIGNED = "(unassigned)"
# Characters that show as a blank without being White_Space, each held to its name.
BLANKS = {0x3164: "HANGUL FILLER", 0xFFA0: "HALFWIDTH HANGUL FILLER"}

folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "unicode_tables.inc")

# The ASCII blanks that separate no words and are no tab, line feed or carriage return.
ASCII_SPACES = {0x0B, 0x0C}


def ranges(path, wanted):
    found = set()
    with open(os.path.join(folder, path), encoding="utf-8") as data:
        for line in data:
            fields = [f.strip() for f in line.split("#")[0].split(";")]
            if len(fields) < 2 or fields[1] != wanted:
                continue
            first, _, last = fields[0].partition("..")
            found.update(range(int(first, 16), int(last or first, 16) + 1))
    return found


names = {}
with open(os.path.join(folder, "UnicodeData.txt"), encoding="utf-8") as data:
    for line in data:
        fields = line.split(";")
        code = int(fields[0], 16)
        names[code] = fields[1]

# A control has no name of its own: its first alias is taken.
with open(os.path.join(folder, "NameAliases.txt"), encoding="utf-8") as data:
    for line in data:
        fields = line.split("#")[0].strip().split(";")
        if len(fields) == 3 and fields[2] == "control" and names.get(int(fields[0], 16)) == "<control>":
            names[int(fields[0], 16)] = fields[1]

table = {}
for code in ranges("PropList.txt", "White_Space"):
    if code >= 0x80 or code in ASCII_SPACES:
        table[code] = ("space", " ")
# Variation selectors, the Mongolian free ones among them: each chooses a form of the character
# before it, and shows as nothing where that has no forms to choose.
variation = set(range(0xFE00, 0xFE10)) | set(range(0xE0100, 0xE01F0)) | {0x180B, 0x180C, 0x180D, 0x180F}
bidi = ranges("PropList.txt", "Bidi_Control")
# Unassigned ones too: they show as nothing until a later Unicode gives them a use.
for code in ranges("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point") - variation - bidi:
    table[code] = ("invisible", "")
    names.setdefault(code, UNASSIGNED)
for code in variation:
    table[code] = ("variation", "")
# The Hangul fillers are default-ignorable, yet most fonts show them as a blank: a space lookalike.
for code, name in BLANKS.items():
    assert names[code] == name, (hex(code), names[code])
    table[code] = ("space", " ")
for code in bidi:
    table[code] = ("direction", "")

with open(output, "w", encoding="utf-8") as out:
    out.write("// Made by unicode_tables.py from Debian's unicode-data: do not edit.\n")
    for code in sorted(table):
        kind, ascii = table[code]
        replacement = {'"': '\\"', "": ""}.get(ascii, ascii)
        out.write(f'{{0x{code:04X}, LookalikeKind::{kind}, "{replacement}", "{names[code]}"}},\n')
