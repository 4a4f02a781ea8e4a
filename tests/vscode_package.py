#!/usr/bin/env python3
"""Builds the VS Code extension with vsce and checks what the .vsix holds.

    vscode_package.py EDITORS_VSCODE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, finish  # noqa: E402

folder = Path(sys.argv[1]).resolve()

with tempfile.TemporaryDirectory() as scratch:
    vsix = Path(scratch) / "vorn.vsix"
    run = subprocess.run([str(folder / "node_modules" / ".bin" / "vsce"), "package", "--out", str(vsix)],
                         cwd=folder, capture_output=True, text=True)
    check("vsce package succeeds", run.returncode == 0 and vsix.exists(), run.stdout[-500:] + run.stderr[-500:])
    if vsix.exists():
        with zipfile.ZipFile(vsix) as archive:
            names = set(archive.namelist())
            for needed in ("extension/package.json", "extension/extension.js", "extension/language-configuration.json",
                           "extension/syntaxes/vorn.tmLanguage.json", "extension/LICENSE.txt",
                           "extension/node_modules/vscode-languageclient/node.js"):
                check(f"holds {needed}", needed in names)
            check("no build tools inside", not any(n.startswith("extension/node_modules/@vscode/vsce") for n in names))
            manifest = json.loads(archive.read("extension/package.json"))
            contributes = manifest["contributes"]
            check("contributes the language", contributes["languages"][0]["id"] == "vorn"
                  and ".vorn" in contributes["languages"][0]["extensions"])
            check("contributes the grammar", contributes["grammars"][0]["scopeName"] == "source.vorn")
            check("starts the client", manifest["main"] == "./extension.js"
                  and "vorn-ls" in archive.read("extension/extension.js").decode())
            grammar = archive.read("extension/syntaxes/vorn.tmLanguage.json")
            check("the grammar is the project's", grammar == (folder.parent / "textmate" / "vorn.tmLanguage.json").read_bytes())

finish()
