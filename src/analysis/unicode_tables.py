#!/usr/bin/env python3
"""Writes unicode_tables.inc beside this script: the characters that look like code and are
not, or that show as nothing, with their names, from Debian's unicode-data files.

    unicode_tables.py [UCD_FOLDER] [OUTPUT]     (default /usr/share/unicode, the .inc beside)

Kinds: a Unicode space (White_Space past ASCII), a quote or a semicolon lookalike (a
character whose decomposition is `"` or `;`, and the listed quotation marks), a letter that
looks like one of print's or exit's (fullwidth forms by their decomposition, and the listed
Cyrillic and Greek ones), a character that shows as nothing (Default_Ignorable_Code_Point,
variation selectors aside), and a direction control (Bidi_Control)."""
import os
import sys

# The name a code point that is not yet assigned goes by.
UNASSIGNED = "(unassigned)"
# Characters that show as a blank without being White_Space, each held to its name.
BLANKS = {0x3164: "HANGUL FILLER", 0xFFA0: "HALFWIDTH HANGUL FILLER"}

folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "unicode_tables.inc")

# Marks that look like a double quote without decomposing to one, each held to its name.
QUOTES = {0x201C: "QUOTATION", 0x201D: "QUOTATION", 0x201E: "QUOTATION", 0x201F: "QUOTATION", 0x2033: "DOUBLE PRIME",
          0x2036: "DOUBLE PRIME", 0x02BA: "DOUBLE PRIME", 0x301D: "QUOTATION", 0x301E: "QUOTATION", 0x301F: "QUOTATION"}
SEMICOLONS = {0x204F: "SEMICOLON"}
# Letters of other scripts that look like the Latin letters of print and exit.
LETTERS = {0x0440: ("CYRILLIC SMALL LETTER ER", "p"), 0x0456: ("CYRILLIC SMALL LETTER BYELORUSSIAN-UKRAINIAN I", "i"),
           0x0435: ("CYRILLIC SMALL LETTER IE", "e"), 0x0445: ("CYRILLIC SMALL LETTER HA", "x"),
           0x03C1: ("GREEK SMALL LETTER RHO", "p"), 0x03B9: ("GREEK SMALL LETTER IOTA", "i")}
KEYWORD_LETTERS = set("printexit")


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


names, decompositions = {}, {}
with open(os.path.join(folder, "UnicodeData.txt"), encoding="utf-8") as data:
    for line in data:
        fields = line.split(";")
        code = int(fields[0], 16)
        names[code] = fields[1]
        decompositions[code] = fields[5].split(" ")[-1] if fields[5] else ""

# A control has no name of its own: its first alias is taken.
with open(os.path.join(folder, "NameAliases.txt"), encoding="utf-8") as data:
    for line in data:
        fields = line.split("#")[0].strip().split(";")
        if len(fields) == 3 and fields[2] == "control" and names.get(int(fields[0], 16)) == "<control>":
            names[int(fields[0], 16)] = fields[1]

table = {}
for code in ranges("PropList.txt", "White_Space"):
    if code >= 0x80:
        table[code] = ("space", " ")
for code, name in names.items():
    if decompositions[code] == "0022":
        table[code] = ("quote", '"')
    elif decompositions[code] == "003B":
        table[code] = ("semicolon", ";")
    elif name.startswith("FULLWIDTH LATIN SMALL LETTER ") and chr(int(decompositions[code], 16)) in KEYWORD_LETTERS:
        table[code] = ("letter", chr(int(decompositions[code], 16)))
for listed, kind, ascii in ((QUOTES, "quote", '"'), (SEMICOLONS, "semicolon", ";")):
    for code, word in listed.items():
        assert word in names[code], (hex(code), names[code])
        table[code] = (kind, ascii)
for code, (name, letter) in LETTERS.items():
    assert names[code] == name, (hex(code), names[code])
    table[code] = ("letter", letter)
variation = set(range(0xFE00, 0xFE10)) | set(range(0xE0100, 0xE01F0))
bidi = ranges("PropList.txt", "Bidi_Control")
# Unassigned ones too: they show as nothing until a later Unicode gives them a use.
for code in ranges("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point") - variation - bidi:
    table[code] = ("invisible", "")
    names.setdefault(code, UNASSIGNED)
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
