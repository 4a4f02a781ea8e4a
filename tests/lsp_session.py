#!/usr/bin/env python3
"""End-to-end sessions with vorn-ls over stdio, as an editor would hold them.

    lsp_session.py VORN_LS
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, finish  # noqa: E402
import lsp_client  # noqa: E402

SERVER = sys.argv[1]


def initialized(encodings=None):
    return lsp_client.initialized(SERVER, encodings)


def Session():
    return lsp_client.Session(SERVER)


# A document with no file behind it, so that nothing on disk differs from its text.
URI = "file:///nonexistent/vorn-session/demo.vorn"

# A whole session: diagnostics, hover, semantic tokens, symbols, completion, changes, exit.
session, result = initialized()
check("utf-16 by default", result["capabilities"]["positionEncoding"] == "utf-16", result)
legend = result["capabilities"]["semanticTokensProvider"]["legend"]["tokenTypes"]
session.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "vorn", "version": 1,
                                                         "text": "print 0x1f;\nprint 5abc;\nexit 2.5;\n"}})
found = session.diagnostics()
codes = [d["code"] for d in found]
check("diagnostics on open", codes == ["partial-number", "unsupported-value"], found)
check("ranges in lines and characters",
      found[0]["range"] == {"start": {"line": 1, "character": 6}, "end": {"line": 1, "character": 10}}, found[0])
check("severities", [d["severity"] for d in found] == [2, 1], found)

hover = session.request("textDocument/hover", {"textDocument": {"uri": URI}, "position": {"line": 0, "character": 7}})
check("hover shows what print writes", "print writes `31`" in hover["result"]["contents"]["value"], hover)
nothing = session.request("textDocument/hover", {"textDocument": {"uri": URI}, "position": {"line": 0, "character": 5}})
check("no hover between words", nothing["result"] is None, nothing)

tokens = session.request("textDocument/semanticTokens/full", {"textDocument": {"uri": URI}})["result"]["data"]
first = tokens[0:5]
check("semantic tokens: print is a keyword", first == [0, 0, 5, legend.index("keyword"), 0], tokens[:10])
check("semantic tokens: 0x1f is a number", tokens[5:10] == [0, 6, 4, legend.index("number"), 0], tokens[:10])

# A word that a line feed cuts is one token a line, and a CRLF end belongs to no token.
session.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2},
                                          "contentChanges": [{"text": "print 5\nabc;\r\nx;"}]})
session.diagnostics()
tokens = session.request("textDocument/semanticTokens/full", {"textDocument": {"uri": URI}})["result"]["data"]
spans = [tokens[i:i + 3] for i in range(0, len(tokens), 5)]
check("a cut word is split at the line end", spans == [[0, 0, 5], [0, 6, 1], [1, 0, 3], [1, 0, 1]], tokens)
check("words of no effect are inert", tokens[-1] == 1, tokens)
session.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 3},
                                          "contentChanges": [{"text": "print 0x1f;\nprint 5abc;\nexit 2.5;\n"}]})
session.diagnostics()

symbols = session.request("textDocument/documentSymbol", {"textDocument": {"uri": URI}})["result"]
check("a symbol per statement", [s["name"] for s in symbols] == ["print 0x1f", "print 5abc", "exit 2.5"], symbols)
completion = session.request("textDocument/completion", {"textDocument": {"uri": URI}, "position": {"line": 0, "character": 0}})
check("keyword completion", {"print", "exit"} <= {item["label"] for item in completion["result"]}, completion)

session.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 4},
                                          "contentChanges": [{"text": "print 1;\r\nprint 2;"}]})
found = session.diagnostics()
check("diagnostics after a change", [d["code"] for d in found][:1] == ["carriage-return"], found)
session.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 5},
                                          "contentChanges": [{"text": "print 1;"}]})
check("cleared when clean", session.diagnostics() == [])

# Bad input: the server answers and keeps serving.
for malformed in (b"{ this is not json", b'{"jsonrpc": "2.0", "id": 1e999, "method": "x"}'):
    session.send(malformed)
    reply = session.receive()
    check(f"malformed JSON gets -32700 with id null: {malformed}",
          reply.get("id", 0) is None and reply["error"]["code"] == -32700, reply)
reply = session.request("workspace/nonsense", {})
check("unknown request gets -32601", reply["error"]["code"] == -32601, reply)
session.notify("$/unknownNotification", {})
session.notify("custom/unknown", {"x": 1})
reply = session.request("textDocument/hover", {"textDocument": {"uri": URI}, "position": {"line": 0, "character": 1}})
check("still serving after bad input", "keyword" in reply["result"]["contents"]["value"], reply)
reply = session.request("shutdown")
check("shutdown answers null", "result" in reply and reply["result"] is None, reply)
reply = session.request("textDocument/hover", {"textDocument": {"uri": URI}, "position": {"line": 0, "character": 1}})
check("requests after shutdown are refused", reply["error"]["code"] == -32600, reply)
session.notify("exit", {})
check("exit after shutdown: status 0", session.process.wait(10) == 0)

# UTF-8 columns when the client offers them; UTF-16 counts "é" as one unit.
text = "print \"é\"; print 5x;"
for encodings, column in ((["utf-8", "utf-16"], 18), (None, 17)):
    session, result = initialized(encodings)
    session.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "vorn", "version": 1, "text": text}})
    found = session.diagnostics()
    check(f"columns in {result['capabilities']['positionEncoding']}",
          found[0]["range"]["start"]["character"] == column, found)
    session.notify("exit", {})
    check("exit without shutdown: status 1", session.process.wait(10) == 1)

# A 10 MB document: its diagnostics are capped, and the last says how many more there are.
session, _ = initialized()
big = "print 5abc; " * 900000
started = time.monotonic()
session.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "vorn", "version": 1, "text": big}})
found = session.diagnostics()
elapsed = time.monotonic() - started
check("capped diagnostics", len(found) == 1001 and found[-1]["message"] == "899000 more diagnostics are not shown",
      (len(found), found[-1]))
print(f"note: a {len(big) / 1e6:.1f} MB document was analysed and published in {elapsed:.2f} s")
session.request("shutdown")
session.notify("exit", {})
session.process.wait(10)

# A broken header or a closed input ends the server with a message, not a crash or a hang.
for name, data in (("broken header", b"Content-Length: banana\r\n\r\n{}"),
                   ("no Content-Length", b"Content-Type: x\r\n\r\n{}"),
                   ("body cut short", b"Content-Length: 100\r\n\r\n{}"),
                   ("closed input", b"")):
    session = Session()
    session.process.stdin.write(data)
    status, errors = session.end()
    check(f"{name}: status 1 and a message", status == 1 and errors.startswith("vorn-ls: "), (status, errors))

finish()
