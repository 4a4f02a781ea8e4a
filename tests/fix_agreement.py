"""Every way to fix a program gives the same bytes: vorn-check --fix, its --diff applied with
patch -p0, the server's source.fixAll and (given the WebAssembly module) the playground's Fix
all, over random programs full of traps; and fixing the fixed text again changes nothing.

    fix_agreement.py VORN_CHECK VORN_LS [VORN_WASM]"""
import json
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, finish  # noqa: E402
from lsp_client import initialized  # noqa: E402

checker, server = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
wasm = sys.argv[3] if len(sys.argv) > 3 else None


PARTS = ["print", "exit", " ", ";", "\n", "\r\n", "\r", "\t", '"', "\\", "5", "5abc", "x", "true", "(",
         "print 1;", "exit 2;", "exit 2.5;", "\ufeff", "\u00e9", "\U0001f600", "print\t"]


def programs(count, seed):
    generator = random.Random(seed)
    made = []
    while len(made) < count:
        text = ("\ufeff" if generator.random() < 0.15 else "") + "".join(
            generator.choice(PARTS) for _ in range(generator.randint(1, 24)))
        made.append(text)
    return made


def line_starts(text):
    """The offsets where lines start, lines ending at LF, CRLF or a lone CR, as editors count."""
    starts, at = [0], 0
    while at < len(text):
        if text[at] == "\r" and at + 1 < len(text) and text[at + 1] == "\n":
            at += 2
            starts.append(at)
        elif text[at] in "\r\n":
            at += 1
            starts.append(at)
        else:
            at += 1
    return starts


def offset_of(text, starts, position):
    start = starts[position["line"]]
    units = position["character"]
    at = start
    while units > 0:
        units -= 2 if ord(text[at]) > 0xFFFF else 1
        at += 1
    return at


def apply_text_edits(text, edits):
    starts = line_starts(text)
    placed = sorted(((offset_of(text, starts, e["range"]["start"]), offset_of(text, starts, e["range"]["end"]), e["newText"])
                     for e in edits), reverse=True)
    for begin, end, new in placed:
        text = text[:begin] + new + text[end:]
    return text


def fix_all(session, uri, text, version):
    session.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "vorn", "version": version, "text": text}})
    reply = session.request("textDocument/codeAction", {
        "textDocument": {"uri": uri},
        "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},
        "context": {"diagnostics": [], "only": ["source.fixAll"]}})
    session.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
    actions = reply["result"]
    if not actions:
        return text
    return apply_text_edits(text, actions[0]["edit"]["changes"][uri])


def run(*arguments, **options):
    return subprocess.run(arguments, capture_output=True, **options)


texts = programs(300, 12)
with tempfile.TemporaryDirectory() as folder:
    session, _ = initialized(server)
    playground = None
    if wasm:
        made = run("node", os.path.join(os.path.dirname(os.path.abspath(__file__)), "wasm_fixed.mjs"), wasm,
                   input=json.dumps(texts).encode())
        check("the playground's analysis runs", made.returncode == 0, made.stderr.decode()[:300])
        playground = json.loads(made.stdout) if made.returncode == 0 else None
    changed = 0
    for index, text in enumerate(texts):
        original = text.encode()
        fixed_path = os.path.join(folder, "fixed.vorn")
        diffed_path = os.path.join(folder, "diffed.vorn")
        for path in (fixed_path, diffed_path):
            with open(path, "wb") as file:
                file.write(original)
        fix = run(checker, "--fix", "--format=gcc", "fixed.vorn", cwd=folder)
        with open(fixed_path, "rb") as file:
            by_fix = file.read()
        diff = run(checker, "--diff", "diffed.vorn", cwd=folder)
        patch = run("patch", "-p0", "--quiet", input=diff.stdout, cwd=folder) if diff.stdout else None
        with open(diffed_path, "rb") as file:
            by_patch = file.read()
        by_server = fix_all(session, f"file:///p{index}.vorn", text, index).encode()
        detail = repr(text)
        check("--fix and --diff | patch -p0", by_fix == by_patch and (patch is None or patch.returncode == 0),
              f"{detail}: {by_fix!r} / {by_patch!r}")
        check("--fix and source.fixAll", by_fix == by_server, f"{detail}: {by_fix!r} / {by_server!r}")
        if playground is not None:
            by_page = original if playground[index] is None else playground[index].encode()
            check("--fix and the playground's Fix all", by_fix == by_page, f"{detail}: {by_fix!r} / {by_page!r}")
        again = run(checker, "--fix", "--format=gcc", "fixed.vorn", cwd=folder)
        with open(fixed_path, "rb") as file:
            check("fixing twice", file.read() == by_fix, detail)
        check("--fix status", fix.returncode in (0, 1) and again.returncode in (0, 1), f"{detail}: {fix.stderr!r}")
        changed += by_fix != original
    check("programs changed by their fixes", changed > 100, f"only {changed}")
    session.request("shutdown")
    session.notify("exit", None)
    session.end()

finish()
