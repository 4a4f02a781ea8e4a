#!/usr/bin/env python3
"""vorn-ls against the protocol's rules, in tables: answers on a document, refusals of invalid
messages, positions and ids at their limits, the server's stages, ranged changes, framing, and
inputs built to exhaust it (deep nesting, one long line, one huge word).

    lsp_protocol.py VORN_LS
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, finish  # noqa: E402
from lsp_client import Session, frame, initialized  # noqa: E402

SERVER = sys.argv[1]

# The server's own arguments: help and version answered at once, on standard output; any other
# refused. (Without them it would wait for messages.)
for arguments, status, shown in ((["--help"], 0, "usage: vorn-ls"), (["--version"], 0, "vorn-ls "),
                                 (["--bogus"], 2, "")):
    answered = subprocess.run([SERVER, *arguments], stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    check(f"vorn-ls {' '.join(arguments)}", answered.returncode == status and answered.stdout.decode().startswith(shown)
          and (status == 0) != bool(answered.stderr), answered)

# The transports that editor clients ask for: --stdio is what the server always speaks, so a
# whole session runs with it; any other is refused, saying that only stdio is served.
SESSION = b"".join(frame(message) for message in (
    {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"processId": None, "rootUri": None, "capabilities": {}}},
    {"jsonrpc": "2.0", "method": "initialized", "params": {}},
    {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
    {"jsonrpc": "2.0", "method": "exit"}))
for arguments in (["--stdio"], ["--stdio", "--stdio"]):
    served = subprocess.run([SERVER, *arguments], input=SESSION, capture_output=True, timeout=10)
    check(f"vorn-ls {' '.join(arguments)}: a session", served.returncode == 0 and b'"capabilities"' in served.stdout
          and b'"id":2' in served.stdout.replace(b" ", b"") and not served.stderr, served)
for arguments, named in ((["--socket"], "--socket"), (["--socket=5007"], "--socket=5007"), (["--port=5007"], "--port=5007"),
                         (["--port", "5007"], "--port"), (["--pipe=/tmp/vorn-ls.sock"], "--pipe=/tmp/vorn-ls.sock"),
                         (["--node-ipc"], "--node-ipc"), (["--stdio", "--socket=5007"], "--socket=5007"),
                         (["--pipe=\x1b[2J"], "--pipe=\\e[2J")):
    refused = subprocess.run([SERVER, *arguments], input=SESSION, capture_output=True, timeout=10)
    check(f"vorn-ls {ascii(' '.join(arguments))}", refused.returncode == 2 and not refused.stdout and refused.stderr.decode()
          .startswith(f"vorn-ls: '{named}': only stdio (standard input and output) is served\n"), refused)
URI = "file:///nonexistent/vorn-protocol/protocol.vorn"  # no file behind it


def opened(text, encodings=None):
    session, result = initialized(SERVER, encodings)
    session.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "vorn", "version": 1, "text": text}})
    return session, session.diagnostics(), result


def at(line, character):
    return {"textDocument": {"uri": URI}, "position": {"line": line, "character": character}}


def messages_before_reply(session, method, params):
    """Everything the server sends up to the reply to one more request, and that reply."""
    request_id = session.next_id
    session.next_id += 1
    session.send({"jsonrpc": "2.0", "id": request_id, "method": method, "params": params})
    before = []
    while True:
        message = session.receive()
        if "method" not in message and message.get("id") == request_id:
            return before, message
        before.append(message)


def stop(session):
    session.request("shutdown")
    session.notify("exit", {})
    return session.process.wait(10)


def line_lengths(text):
    return [len(line.encode("utf-16-le")) // 2 for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n")]


# Answers on a document: (name, text, method, params, what the result must satisfy).
big_literal = 'print "' + "x" * 2_000_000 + '";'
answers = [
    ("hover of print", "print 1;", "textDocument/hover", at(0, 1),
     lambda r: "keyword" in r["contents"]["value"] and "prints the word after it" in r["contents"]["value"]),
    ("hover at the second UTF-16 unit of an emoji", "print a\U0001F600;", "textDocument/hover", at(0, 8),
     lambda r: r is not None and "a\U0001F600" in r["contents"]["value"]),
    ("hover on a line past the end", "print 1;", "textDocument/hover", at(5, 0), lambda r: r is None),
    ("a hover cut short never splits a character", "print " + "a" * 79 + "\u00e9" * 10 + ";", "textDocument/hover",
     at(0, 8), lambda r: "\ufffd" not in r["contents"]["value"]
     and ("a" * 79 + "\u2026" in r["contents"]["value"] or "a" * 79 + "\u00e9\u2026" in r["contents"]["value"])),
    ("hover of true", "print true;", "textDocument/hover", at(0, 8), lambda r: "boolean true" in r["contents"]["value"]),
    ("hover on a word's first character", "print 15;", "textDocument/hover", at(0, 6),
     lambda r: "integer 15" in r["contents"]["value"]),
    ("hover at the largest character", "print 1;", "textDocument/hover", at(0, 2147483647), lambda r: r is None),
    ("hover on a huge literal is short", big_literal, "textDocument/hover", at(0, 10),
     lambda r: len(json.dumps(r)) < 1000 and "\u2026" in r["contents"]["value"]),
    ("a symbol of a huge statement is short", big_literal, "textDocument/documentSymbol", {"textDocument": {"uri": URI}},
     lambda r: len(r) == 1 and len(r[0]["name"]) <= 90 and r[0]["name"].endswith("\u2026")),
    ("a symbol of 80 bytes is whole", "print " + "a" * 74 + ";", "textDocument/documentSymbol",
     {"textDocument": {"uri": URI}}, lambda r: r[0]["name"] == "print " + "a" * 74),
    ("a symbol of 81 bytes is cut", "print " + "a" * 75 + ";", "textDocument/documentSymbol",
     {"textDocument": {"uri": URI}}, lambda r: r[0]["name"].endswith("\u2026") and len(r[0]["name"].encode()) <= 84),
    ("control bytes in symbol names", "print\t1 x\r;", "textDocument/documentSymbol", {"textDocument": {"uri": URI}},
     lambda r: [s["name"] for s in r] == ["print\\t1 x\\r"]),
    ("no control byte in a hover", "print a\x1b[2Jb\x9b;", "textDocument/hover", at(0, 7),
     lambda r: "\x1b" not in r["contents"]["value"] and "\x9b" not in r["contents"]["value"]
     and "a\\e[2Jb<U+009B>" in r["contents"]["value"]),
    ("a direction override in a symbol name", "print a\u202eb;", "textDocument/documentSymbol", {"textDocument": {"uri": URI}},
     lambda r: [s["name"] for s in r] == ["print a<U+202E>b"]),
    ("no symbol for an empty statement", ";print 1;", "textDocument/documentSymbol", {"textDocument": {"uri": URI}},
     lambda r: [s["name"] for s in r] == ["print 1"]),
    ("a symbol names its whole statement, selected at its first word", "print 1 2 3;", "textDocument/documentSymbol",
     {"textDocument": {"uri": URI}},
     lambda r: r[0]["name"] == "print 1 2 3" and r[0]["kind"] == 12
     and r[0]["range"] == {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 12}}
     and r[0]["selectionRange"] == {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 5}}),
    ("semantic tokens of a range: its words alone, from the document's start",
     "print 1;\nprint 2 3;\nprint 4;", "textDocument/semanticTokens/range",
     {"textDocument": {"uri": URI}, "range": {"start": {"line": 1, "character": 6}, "end": {"line": 1, "character": 9}}},
     lambda r: r["data"] == [1, 6, 1, 1, 0, 0, 2, 1, 1, 1]),
    ("semantic tokens of a range that ends where a word begins: not that word", "print 1;",
     "textDocument/semanticTokens/range",
     {"textDocument": {"uri": URI}, "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 6}}},
     lambda r: r["data"] == [0, 0, 5, 0, 0]),
    ("true is coloured as a boolean", "print true;", "textDocument/semanticTokens/full", {"textDocument": {"uri": URI}},
     lambda r: r["data"] == [0, 0, 5, 0, 0, 0, 6, 4, 4, 0]),
    ("completion kinds", "print 1;", "textDocument/completion", at(0, 0),
     lambda r: {i["label"]: i["kind"] for i in r} == {"print": 14, "exit": 14, "fun": 14, "return": 14, "int": 14,
                                                       "true": 12, "false": 12}),
    ("no completion inside a literal", 'print "ab', "textDocument/completion", at(0, 9), lambda r: r == []),
    ("no completion inside a literal, past the line's end", 'print "ab\nx', "textDocument/completion", at(0, 99),
     lambda r: r == []),
    ("completion after a closed literal", 'print "ab" ', "textDocument/completion", at(0, 11), lambda r: len(r) == 7),
    ("completion where a backslash before a line end shields the quote after it", 'print a\\\n"b', "textDocument/completion",
     at(1, 2), lambda r: len(r) == 7),
    ("no completion in a literal that a line end falls in", 'print "a\nb', "textDocument/completion", at(1, 1), lambda r: r == []),
    ("no completion on a line past the end", "print 1;", "textDocument/completion", at(3, 0), lambda r: r == []),
]
for name, text, method, params, wanted in answers:
    session, _, _ = opened(text)
    reply = session.request(method, params)
    shown = json.dumps(reply)[:300]
    check(name, "result" in reply and wanted(reply["result"]), shown)
    stop(session)

# The initialize result: the legend, full semantic tokens, incremental changes.
session, _, capabilities = opened("print 1;")
capabilities = capabilities["capabilities"]
check("the legend's token types, in the order of their numbers",
      capabilities["semanticTokensProvider"]["legend"]["tokenTypes"] == ["keyword", "number", "string", "operator", "enumMember"],
      capabilities)
check("the inert modifier in the legend", capabilities["semanticTokensProvider"]["legend"]["tokenModifiers"] == ["inert"],
      capabilities)
check("full semantic tokens", capabilities["semanticTokensProvider"]["full"] is True, capabilities)
check("semantic tokens of a range", capabilities["semanticTokensProvider"]["range"] is True, capabilities)
check("incremental changes", capabilities["textDocumentSync"] == {"openClose": True, "change": 2}, capabilities)
session.notify("textDocument/didClose", {"textDocument": {"uri": URI}})
check("cleared on close", session.diagnostics() == [])
reply = session.request("textDocument/hover", at(0, 1))
check("hover null after didClose", reply["result"] is None, reply)
stop(session)

# Diagnostics: severities, tags, the cap, and ranges that lie inside their lines.
diagnostic_cases = [
    ("a hint has severity 4 and is tagged unnecessary; a warning is not", "print 5abc; x;",
     lambda d: [(x["code"], x["severity"], x.get("tags")) for x in d] == [("partial-number", 2, None),
                                                                         ("no-effect", 4, [1])]),
    ("exactly 1000 diagnostics", "print print;" * 1000, lambda d: len(d) == 1000 and d[-1]["code"] == "missing-value"),
    ("one more says how many are left", "print print;" * 1001,
     lambda d: len(d) == 1001 and d[-1]["code"] == "too-many" and d[-1]["severity"] == 3
     and d[-1]["message"] == "1 more diagnostics are not shown"
     and d[-1]["range"] == {"start": {"line": 0, "character": 12006}, "end": {"line": 0, "character": 12011}}),
    ("each links to its code's place in the docs", "print 5abc; x; print print;" * 600,
     lambda d: {x["code"] for x in d} == {"partial-number", "no-effect", "missing-value", "too-many"}
     and all(x["codeDescription"]["href"].endswith("/docs/tools.html#" + x["code"]) for x in d)),
]
for name, text, wanted in diagnostic_cases:
    session, found, _ = opened(text)
    check(name, wanted(found), json.dumps(found)[-400:])
    stop(session)
for text in ("print 1;\r\nprint 2;", "print 1;\r\n", "print 1;\rprint 2;\r", "x\r\n\r\nprint \"a\r\nb\";\r\n"):
    session, found, _ = opened(text)
    lengths = line_lengths(text)
    inside = all(d["range"][end]["line"] < len(lengths) and d["range"][end]["character"] <= lengths[d["range"][end]["line"]]
                 for d in found for end in ("start", "end"))
    check(f"ranges inside their lines: {text!r}", found and inside, (lengths, [d["range"] for d in found]))
    stop(session)

# Invalid requests, answered with the error the protocol names: (name, body, code, id of the answer).
invalid = [
    ("an object id", b'{"jsonrpc":"2.0","id":{},"method":"shutdown"}', -32600, None),
    ("an array id", b'{"jsonrpc":"2.0","id":[1],"method":"shutdown"}', -32600, None),
    ("a boolean id", b'{"jsonrpc":"2.0","id":true,"method":"shutdown"}', -32600, None),
    ("a fractional id", b'{"jsonrpc":"2.0","id":1.5,"method":"shutdown"}', -32600, None),
    ("an id past every integer", b'{"jsonrpc":"2.0","id":18446744073709551616,"method":"shutdown"}', -32600, None),
    ("a method that is no string", b'{"jsonrpc":"2.0","id":9,"method":5}', -32600, 9),
    ("no jsonrpc member", b'{"id":13,"method":"textDocument/hover","params":{}}', -32600, 13),
    ("JSON-RPC 1.0", b'{"jsonrpc":"1.0","id":14,"method":"shutdown"}', -32600, 14),
    ("hover with empty params", b'{"jsonrpc":"2.0","id":10,"method":"textDocument/hover","params":{}}', -32602, 10),
    ("a bad position in a document not open", b'{"jsonrpc":"2.0","id":15,"method":"textDocument/hover","params":'
     b'{"textDocument":{"uri":"file:///never"},"position":{"line":-1,"character":0}}}', -32602, 15),
    ("a first id nested deep, then another", b'{"jsonrpc":"2.0","id":' + b"[" * 200000 + b"]" * 200000
     + b',"id":16,"method":"shutdown"}', -32600, None),
    ("an id nested deep", b'{"jsonrpc":"2.0","id":' + b"[" * 200000 + b"]" * 200000 + b',"method":"shutdown"}',
     -32600, None),
    ("params of 70 nested objects", b'{"jsonrpc":"2.0","id":17,"method":"textDocument/hover","params":'
     + b'{"a":' * 70 + b"1" + b"}" * 70 + b"}", -32600, 17),
    ("params of 70 nested arrays, invalid where too deep", b'{"jsonrpc":"2.0","id":18,"method":"textDocument/hover","params":'
     + b"[" * 70 + b"1,," + b"]" * 70 + b"}", -32600, 18),
    ("params nested deep", b'{"jsonrpc":"2.0","id":11,"method":"textDocument/hover","params":{"x":'
     + b"[" * 200000 + b"]" * 200000 + b"}}", -32600, 11),
]
for value in (-1, -5, 1.5, 2147483648, 18446744073709551613, "1e300", '"3"', "null"):
    for field in ("line", "character"):
        position = {"line": 0, "character": 0}
        position[field] = value
        body = json.dumps({"jsonrpc": "2.0", "id": 12, "method": "textDocument/hover",
                           "params": {"textDocument": {"uri": URI}, "position": position}})
        body = body.replace('"1e300"', "1e300").replace('"\\"3\\""', '"3"').replace('"null"', "null")
        invalid.append((f"{field} {value}", body.encode(), -32602, 12))
session, _, _ = opened("print 1;\nprint 2;")
for name, body, code, reply_id in invalid:
    session.send(body)
    reply = session.receive()
    check(f"{name}: error {code}", reply.get("error", {}).get("code") == code and reply.get("id", "absent") == reply_id,
          json.dumps(reply)[:300])
# Ids come back exactly as they were sent.
for raw_id in (b"18446744073709551615", b"-9223372036854775808", b'"abc"', b"0"):
    session.send(b'{"jsonrpc":"2.0","id":' + raw_id + b',"method":"textDocument/hover","params":'
                 + json.dumps(at(0, 1)).encode() + b"}")
    reply = session.receive()
    check(f"id {raw_id.decode()} echoed exactly", b'"id":' + raw_id in session.last_raw and "result" in reply,
          session.last_raw[:200])
# Notifications the server cannot take get no reply, and a warning in the client's log where they were meant.
notifications = [
    ("a deep notification", b'{"jsonrpc":"2.0","method":"custom/x","params":' + b"[" * 200000 + b"]" * 200000 + b"}",
     []),
    ("didOpen with empty params", b'{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{}}', ["window/logMessage"]),
    ("contentChanges that are no array", json.dumps({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
        "textDocument": {"uri": URI, "version": 2}, "contentChanges": {"text": "x"}}}).encode(), ["window/logMessage"]),
    ("a change of a document never opened", json.dumps({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
        "textDocument": {"uri": "file:///never", "version": 2}, "contentChanges": [{"text": "x"}]}}).encode(),
     ["window/logMessage"]),
    ("no changes", json.dumps({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
        "textDocument": {"uri": URI, "version": 2}, "contentChanges": []}}).encode(), []),
    ("a change whose range ends before it starts", json.dumps({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
        "textDocument": {"uri": URI, "version": 2}, "contentChanges": [{"range": {"start": {"line": 0, "character": 5},
                                                                        "end": {"line": 0, "character": 1}}, "text": "x"}]}}).encode(),
     ["window/logMessage"]),
    ("a notification of no JSON-RPC 2.0", json.dumps({"method": "textDocument/didChange", "params": {
        "textDocument": {"uri": URI, "version": 2}, "contentChanges": [{"text": "x"}]}}).encode(), ["window/logMessage"]),
]
for name, body, wanted in notifications:
    session.send(body)
    before, reply = messages_before_reply(session, "textDocument/hover", at(0, 1))
    check(f"{name}: no reply", [m.get("method") for m in before] == wanted and "result" in reply,
          json.dumps(before)[:300])
    if wanted:
        check(f"{name}: a warning", all(m["params"]["type"] == 2 for m in before), before)
reply = session.request("textDocument/hover", at(0, 1))
check("still serving after all that", "keyword" in reply["result"]["contents"]["value"], reply)
stop(session)

# The stages: nothing before initialize, one initialize, nothing but exit after shutdown.
session = Session(SERVER)
reply = session.request("textDocument/hover", at(0, 1))
check("a request before initialize: -32002", reply.get("error", {}).get("code") == -32002, reply)
session.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "vorn", "version": 1, "text": "print 5abc;"}})
reply = session.request("initialize", {"processId": None, "capabilities": {}, "initializationOptions": {
    "deep": json.loads("[" * 60 + "]" * 60)}})
check("initialize after an early notification, nested but within bounds", "result" in reply, reply)
reply = session.request("initialize", {"processId": None, "capabilities": {}})
check("a second initialize is an error", reply.get("error", {}).get("code") == -32600, reply)
reply = session.request("textDocument/hover", at(0, 7))
check("a notification before initialize was dropped", reply.get("result", "absent") is None, reply)
session.request("shutdown")
session.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "vorn", "version": 1, "text": "print 5abc;"}})
before, reply = messages_before_reply(session, "textDocument/hover", at(0, 7))
check("after shutdown: no publish, and requests refused", before == [] and reply["error"]["code"] == -32600, (before, reply))
session.notify("exit", {})
check("exit after shutdown", session.process.wait(10) == 0)

session = Session(SERVER)
session.send(b'{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":' + b"[" * 200000 + b"]" * 200000 + b"}}")
reply = session.receive()
check("a deep initialize is refused", reply["error"]["code"] == -32600 and reply["id"] == 1, reply)
reply = session.request("initialize", {"processId": None, "capabilities": {}})
check("and a sound one then taken", "result" in reply, reply)
stop(session)

# Ranged changes, in the position encoding agreed on, applied in order.
change_cases = [
    # (name, encodings, text, changes, the text's diagnostics afterwards as (code, line, character))
    ("a ranged change", None, "print 1;\nprint 2;", [((1, 6), (1, 7), "5abc")], [("partial-number", 1, 6)]),
    ("UTF-16 columns", None, 'print "\u00e9"; x;', [((0, 11), (0, 12), "print 5abc")], [("partial-number", 0, 17)]),
    ("UTF-8 columns", ["utf-8"], 'print "\u00e9"; x;', [((0, 12), (0, 13), "print 5abc")], [("partial-number", 0, 18)]),
    # The partial number is told inside the joined word's diagnostic.
    ("past the line's end", None, "print 1\nx;", [((0, 99), (0, 99), "abc")], [("joined-words", 0, 6)]),
    ("a second change placed in the text the first made", None, "x;", [((0, 0), (0, 1), "print 5abc"), ((0, 7), (0, 10), "")],
     []),
    ("changes in order, then a whole text", None, "x;", [((0, 0), (0, 0), "print 1; "), ((0, 9), (0, 10), "5abc"),
                                                         (None, None, "print 7abc;")], [("partial-number", 0, 6)]),
]
for name, encodings, text, changes, wanted in change_cases:
    session, _, _ = opened(text, encodings)
    edits = [{"text": new} if start is None else
             {"range": {"start": {"line": start[0], "character": start[1]}, "end": {"line": end[0], "character": end[1]}},
              "text": new} for start, end, new in changes]
    session.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2}, "contentChanges": edits})
    found = session.diagnostics()
    got = [(d["code"], d["range"]["start"]["line"], d["range"]["start"]["character"]) for d in found if d["severity"] != 4]
    check(f"{name}: diagnostics of the changed text", got == wanted, got)
    stop(session)

# Many ranged changes in one message, in the order of the text and against it, with line ends
# of every kind and characters of two UTF-16 units: the document then is the text the changes
# make one after another, as a document opened with that text shows (its diagnostics and
# colours).
def line_starts(text):
    starts, at = [0], 0
    while at < len(text):
        if text[at] == "\r" and text[at + 1:at + 2] == "\n":
            at += 2
        elif text[at] in "\r\n":
            at += 1
        else:
            at += 1
            continue
        starts.append(at)
    return starts


def position_of(text, starts, offset):
    line = max(i for i, start in enumerate(starts) if start <= offset)
    return {"line": line, "character": len(text[starts[line]:offset].encode("utf-16-le")) // 2}


generator = random.Random(5)
pieces = ["print 5abc;", "\n", "\r\n", "\r", "x", "\U0001F600", "\u00e9", " ", ";", "exit 2;", "\"", "\t"]
for trial in range(60):
    text = "".join(generator.choice(pieces) for _ in range(generator.randint(0, 30)))
    session, _, _ = opened(text)
    changes = []
    ascending = trial % 3 != 0
    cursor = 0
    for _ in range(generator.randint(1, 12)):
        starts = line_starts(text)
        # Offsets at character boundaries, never inside a CRLF.
        bounds = [i for i in range(len(text) + 1) if not (i > 0 and text[i - 1] == "\r" and text[i:i + 1] == "\n")]
        later = [b for b in bounds if b >= cursor] if ascending else bounds
        if not later:
            break
        begin = generator.choice(later)
        end = generator.choice([b for b in bounds if b >= begin])
        new = "".join(generator.choice(pieces) for _ in range(generator.randint(0, 3)))
        changes.append({"range": {"start": position_of(text, starts, begin), "end": position_of(text, starts, end)}, "text": new})
        text = text[:begin] + new + text[end:]
        cursor = begin + len(new)
    session.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2}, "contentChanges": changes})
    changed = session.diagnostics()
    changed_tokens = session.request("textDocument/semanticTokens/full", {"textDocument": {"uri": URI}})["result"]["data"]
    fresh_uri = "file:///fresh.vorn"
    session.notify("textDocument/didOpen", {"textDocument": {"uri": fresh_uri, "languageId": "vorn", "version": 1, "text": text}})
    # The same diagnostics, their related information of the other document's URI.
    fresh = json.loads(json.dumps(session.diagnostics()).replace(fresh_uri, URI))
    fresh_tokens = session.request("textDocument/semanticTokens/full", {"textDocument": {"uri": fresh_uri}})["result"]["data"]
    check(f"{len(changes)} changes {'in order' if ascending else 'in any order'} make the text they say ({trial})",
          changed == fresh and changed_tokens == fresh_tokens, (changes, text))
    stop(session)

# One long line: every word answered, in time that grows with the words, not their square (a
# quadratic server takes minutes here, past the reply's deadline).
session, _, _ = opened("print 1 " * 100000 + "x\u00e9 " * 100000)
tokens = session.request("textDocument/semanticTokens/full", {"textDocument": {"uri": URI}}, timeout=60)["result"]["data"]
check("semantic tokens of 200,000 words on one line", len(tokens) == 5 * 300000 and tokens[-3] == 2, len(tokens))
symbols = session.request("textDocument/documentSymbol", {"textDocument": {"uri": URI}}, timeout=60)["result"]
check("the symbol of a long line", len(symbols) == 1 and symbols[0]["range"]["end"]["character"] == 1099999, symbols[:1])
stop(session)

# Code actions: each fix a quick fix linked to its diagnostic, and one that makes every evident
# fix; applied as a client applies them, they give the mended text.
def apply_edits(text, edits):
    """Applies LSP text edits in UTF-16 positions, as a client does (last first)."""
    lines = text.split("\n")
    def offset(position):
        before = "\n".join(lines[:position["line"]])
        line = lines[position["line"]] if position["line"] < len(lines) else ""
        units = line.encode("utf-16-le")[:2 * position["character"]].decode("utf-16-le")
        return len(before) + (1 if position["line"] else 0) + len(units)
    spans = sorted(((offset(e["range"]["start"]), offset(e["range"]["end"]), e["newText"]) for e in edits), reverse=True)
    for start, end, new in spans:
        text = text[:start] + new + text[end:]
    return text


action_cases = [
    # (name, text, the range asked about, only, the title of the action to apply, the text after it)
    ("the missing semicolon", "print 7\nprint 8;", ((0, 0), (1, 0)), None, "Insert the missing `;`", "print 7;\nprint 8;"),
    ("a blank instead", "print 7\nprint 8;", ((0, 0), (1, 0)), None, "Separate the words with a blank", "print 7 \nprint 8;"),
    ("a tab in a word", "print \u00e9\t5;", ((0, 7), (0, 7)), ["quickfix"], "Change the tab to a space", "print \u00e9 5;"),
    ("every evident fix", "\ufeffprint 1;\r\nprint\t2;\r\n", ((0, 0), (0, 0)), ["source.fixAll"], "Fix every evident problem",
     "print 1;\nprint 2;\n"),
    ("dead code", "exit 1; print 2;", ((0, 9), (0, 9)), ["quickfix"], "Remove the code that never runs", "exit 1; ;"),
]
for name, text, ((l0, c0), (l1, c1)), only, title, fixed in action_cases:
    session, found, _ = opened(text)
    context = {"diagnostics": found}
    if only:
        context["only"] = only
    reply = session.request("textDocument/codeAction", {"textDocument": {"uri": URI},
                                                        "range": {"start": {"line": l0, "character": c0},
                                                                  "end": {"line": l1, "character": c1}},
                                                        "context": context})
    actions = {a["title"]: a for a in reply["result"]}
    action = actions.get(title)
    check(f"{name}: offered", action is not None, list(actions))
    if action:
        check(f"{name}: applied", apply_edits(text, action["edit"]["changes"][URI]) == fixed, action["edit"])
        if action["kind"] == "quickfix":
            check(f"{name}: linked to its diagnostic", action["diagnostics"][0] in found, (action["diagnostics"], found))
        if only:
            check(f"{name}: only the kinds asked for", all(a["kind"] in only for a in reply["result"]), reply["result"])
    stop(session)
# Characters that look like code and are not, one document of each kind: the diagnostic, its
# fix (made unasked only where it is evident), and a hover that shows the character by its
# code point, never raw.
invisible_cases = [
    # (name, text, code, the fix's text, whether it is evident, where to hover, the hover shows)
    ("a no-break space", "print\u00a05;", "lookalike", "print 5;", True, (0, 0), "print<U+00A0>5"),
    ("a zero-width space", "print\u200b 5;", "invisible", "print 5;", True, (0, 0), "print<U+200B>"),
    ("curly quotes", "print \u201chello world\u201d;", "lookalike", 'print "hello world";', True, None, None),
    ("a Greek question mark", "print 5\u037e\n", "lookalike", "print 5;\n", True, (0, 6), "5\u037e"),
    ("a Cyrillic letter in print", "pr\u0456nt 5;", "lookalike", "print 5;", True, (0, 0), "pr\u0456nt"),
    ("a byte-order mark mid-file", "\n\ufeffexit 3;", "invisible", "\nexit 3;", True, (1, 1), "<U+FEFF>exit"),
    ("a direction override in a literal", 'print "abc\u202edef";', "direction-control", 'print "abcdef";', False, (0, 7),
     '"abc<U+202E>def"'),
]
unseen = ("\u00a0", "\u200b", "\ufeff", "\u202e")
for name, text, code, fixed, evident, hover_at, hover_shows in invisible_cases:
    session, found, _ = opened(text)
    mine = [d for d in found if d["code"] == code]
    check(f"{name}: a {code} diagnostic", mine, found)
    check(f"{name}: no message shows it raw", not any(c in json.dumps(found, ensure_ascii=False) for c in unseen), found)
    reply = session.request("textDocument/codeAction", {"textDocument": {"uri": URI},
                                                        "range": {"start": {"line": 0, "character": 0},
                                                                  "end": {"line": 9, "character": 0}},
                                                        "context": {"diagnostics": found, "only": ["quickfix"]}})
    fixes = [a for a in reply["result"] if a["diagnostics"][0]["code"] == code]
    check(f"{name}: its fix", fixes and apply_edits(text, fixes[0]["edit"]["changes"][URI]) == fixed, fixes)
    check(f"{name}: the fix is {'evident' if evident else 'offered only'}", bool(fixes) and fixes[0].get("isPreferred", False) == evident,
          fixes)
    if hover_at:
        shown = session.request("textDocument/hover", at(*hover_at))["result"]
        check(f"{name}: the hover shows it by its code point", shown is not None and hover_shows in shown["contents"]["value"]
              and not any(c in shown["contents"]["value"] for c in unseen), shown)
    stop(session)

# A consequence is told inside its cause: the no-break space's word does nothing, and that is
# the space's related information, not a diagnostic of its own.
session, found, _ = opened("print\u00a05;")
related = found[0].get("relatedInformation", []) if len(found) == 1 else []
check("one cause, told once", [d["code"] for d in found] == ["lookalike"] and len(related) == 1
      and related[0]["location"] == {"uri": URI, "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 7}}}
      and related[0]["message"].endswith("[no-effect]"), found)
stop(session)

session, _, capabilities = opened("print 1;")
check("code actions advertised", capabilities["capabilities"]["codeActionProvider"]["codeActionKinds"] == ["quickfix", "source.fixAll"],
      capabilities["capabilities"])
reply = session.request("textDocument/codeAction", {"textDocument": {"uri": URI}, "range": {"start": {"line": 0, "character": 0},
                                                    "end": {"line": 0, "character": 8}}, "context": {"diagnostics": []}})
check("no actions for a clean program", reply["result"] == [], reply)
stop(session)

# A range given end first is the same range.
session, found, _ = opened("print 1;\nprint 5abc;\nx;")
forward, backward = ({"start": {"line": 1, "character": 0}, "end": {"line": 2, "character": 2}},
                     {"start": {"line": 2, "character": 2}, "end": {"line": 1, "character": 0}})
actions = [session.request("textDocument/codeAction", {"textDocument": {"uri": URI}, "range": r, "context": {"diagnostics": found}})
           ["result"] for r in (forward, backward)]
check("a code-action range given end first", actions[0] and actions[0] == actions[1], actions)
stop(session)

# Inlay hints: after each operand the run reaches, what it writes or the status it ends with.
session, _, _ = opened('print 0x1f;\nprint exit;\nprint "' + "y" * 200 + '";\nexit 256;\nprint 9;')
reply = session.request("textDocument/inlayHint", {"textDocument": {"uri": URI}, "range": {"start": {"line": 0, "character": 0},
                                                   "end": {"line": 9, "character": 0}}})
hints = [(h["position"]["line"], h["position"]["character"], h["label"]) for h in reply["result"]]
check("inlay hints: a value, an error line, a long text shortened, a status",
      hints[:2] == [(0, 10, "\u2192 31"), (1, 10, "\u2192 Error: Expected a value after print statement")]
      and hints[2][:2] == (2, 208) and hints[2][2].endswith("\u2026") and len(hints[2][2]) < 60
      and hints[3] == (3, 8, "\u2192 status 0") and len(hints) == 4, hints)
check("inlay hints stand apart from the operand", all(h.get("paddingLeft") is True for h in reply["result"]), reply["result"])
reply = session.request("textDocument/inlayHint", {"textDocument": {"uri": URI}, "range": {"start": {"line": 1, "character": 0},
                                                   "end": {"line": 1, "character": 99}}})
check("inlay hints of a range only", [h["position"]["line"] for h in reply["result"]] == [1], reply["result"])
reply = session.request("textDocument/inlayHint", {"textDocument": {"uri": URI}, "range": {"start": {"line": 0, "character": 0},
                                                   "end": {"line": 0, "character": 10}}})
check("an inlay range that ends where an operand ends holds its hint", [h["label"] for h in reply["result"]] == ["\u2192 31"],
      reply["result"])
stop(session)

# A reply of inlay hints holds at most 1,000, however large the range.
session, _, _ = opened("print 1;\n" * 1500)
reply = session.request("textDocument/inlayHint", {"textDocument": {"uri": URI}, "range": {"start": {"line": 0, "character": 0},
                                                   "end": {"line": 2000, "character": 0}}})
check("inlay hints of a large range are bounded", len(reply["result"]) == 1000 and reply["result"][-1]["position"]["line"] == 999,
      len(reply["result"]))
stop(session)

# A hint shows what print writes so that nothing is mistaken: a tab is not the two characters
# \ and t, an escape is not sent raw, and a long text is cut by characters.
session, _, _ = opened('print a\tb;\nprint a\\tb;\nprint x\x1b[2J;\nprint ' + "\U0001F600" * 60 + ';')
reply = session.request("textDocument/inlayHint", {"textDocument": {"uri": URI}, "range": {"start": {"line": 0, "character": 0},
                                                   "end": {"line": 9, "character": 0}}})
labels = [h["label"] for h in reply["result"]]
check("inlay hints tell a tab from \\t and show an escape", labels[:3] == ["\u2192 a\\tb", "\u2192 a\\\\tb", "\u2192 x\\e[2J"], labels)
check("inlay hints are cut by characters", labels[3] == "\u2192 " + "\U0001F600" * 50 + "\u2026", labels[3:])
stop(session)
session, _, _ = opened("print " + "\u00e9" * 50 + ";")
reply = session.request("textDocument/inlayHint", {"textDocument": {"uri": URI}, "range": {"start": {"line": 0, "character": 0},
                                                   "end": {"line": 1, "character": 0}}})
check("an inlay label of 50 characters is whole", [h["label"] for h in reply["result"]] == ["\u2192 " + "\u00e9" * 50],
      reply["result"])
stop(session)

# Codes switched off, from the start and by a change of settings.
session = Session(SERVER)
session.request("initialize", {"processId": None, "capabilities": {}, "initializationOptions": {"disable": ["partial-number"]}})
session.notify("initialized", {})
session.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "vorn", "version": 1, "text": "print 5abc; exit 1.5;"}})
check("a code disabled in the initialization options", [d["code"] for d in session.diagnostics()] == ["unsupported-value"])
session.notify("workspace/didChangeConfiguration", {"settings": {"vorn": {"disable": ["unsupported-value"]}}})
check("and another by a change of settings", [d["code"] for d in session.diagnostics()] == ["partial-number"])
stop(session)

# What the editor hides: a CRLF file (or one with a byte-order mark) on disk, opened with the
# line ends or mark the editor shows, as Emacs does in its DOS mode.
scratch = tempfile.TemporaryDirectory()
folder = scratch.name
# (name, on disk, as the editor shows it, what must be said, what must not)
for name, disk, shown, hidden, unsaid in (
        ("CRLF line ends", b"print 1;\r\nprint 2;\r\n", "print 1;\nprint 2;\n", "CRLF line ends", "byte-order mark"),
        ("CRLF line ends past 64 KiB", b"print 1;\r\n" * 8000, "print 1;\n" * 8000, "CRLF line ends", "byte-order mark"),
        ("a byte-order mark", b"\xef\xbb\xbfprint 1;\n", "print 1;\n", "a byte-order mark", "CRLF"),
        ("nothing hidden", b"print 1;\r\n", "print 1;\r\n", None, None)):
    path = os.path.join(folder, "a file.vorn")
    open(path, "wb").write(disk)
    uri = "file://" + urllib.parse.quote(path)
    session, _ = initialized(SERVER)
    session.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "vorn", "version": 1, "text": shown}})
    found = [d for d in session.diagnostics() if d["code"] == "hidden-bytes"]
    if hidden:
        check(f"hidden {name}: said at the top, with the command that mends the file",
              len(found) == 1 and found[0]["severity"] == 2 and found[0]["range"]["start"] == {"line": 0, "character": 0}
              and hidden in found[0]["message"] and unsaid not in found[0]["message"]
              and f"vorn-check --fix '{path}'" in found[0]["message"], found)
        session.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2}, "contentChanges": [{"text": shown + "x;"}]})
        check(f"hidden {name}: still said after a change", [d["code"] for d in session.diagnostics()][:1] == ["hidden-bytes"])
    else:
        check(f"{name}: nothing said", found == [], found)
    stop(session)
# A code switched off reaches the editor neither as a diagnostic nor as an action:
# (name, the code, on disk or None, as the editor shows it, the title of the code's fix).
for name, code, disk, shown, fix in (
        ("hidden CRLF line ends", "hidden-bytes", b"print 1;\r\nprint 2;\r\n", "print 1;\nprint 2;\n", None),
        ("a tab in a word", "tab-in-word", None, "print\t1;", "Change the tab to a space")):
    uri = URI
    if disk is not None:
        path = os.path.join(folder, "switched off.vorn")
        open(path, "wb").write(disk)
        uri = "file://" + urllib.parse.quote(path)
    session = Session(SERVER)
    session.request("initialize", {"processId": None, "capabilities": {}, "initializationOptions": {"disable": [code]}})
    session.notify("initialized", {})
    session.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "vorn", "version": 1, "text": shown}})
    found = session.diagnostics()
    reply = session.request("textDocument/codeAction", {"textDocument": {"uri": uri}, "range": {
        "start": {"line": 0, "character": 0}, "end": {"line": 2, "character": 0}}, "context": {"diagnostics": found}})
    titles = [a["title"] for a in reply["result"]]
    check(f"{code} switched off: {name} neither said nor offered", all(d["code"] != code for d in found)
          and "Fix every evident problem" not in titles and (fix is None or fix not in titles), (found, titles))
    stop(session)
scratch.cleanup()

# Framing: (name, raw input, None for an answered session, or what standard error must say).
body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}}).encode()
shutdown = json.dumps({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}).encode()
framing = [
    ("header names in any case", b"content-LENGTH: %d\r\n\r\n" % len(body) + body, None),
    ("a tab and a blank around the length", b"Content-Length:\t%d \r\n\r\n" % len(body) + body, None),
    ("a stray line end before a header", b"\r\nContent-Length: %d\r\n\r\n" % len(body) + body, None),
    ("two Content-Length headers that agree", b"Content-Length: %d\r\nContent-Length: %d\r\n\r\n" % (len(body), len(body)) + body,
     None),
    ("a length with letters", b"Content-Length: 2x\r\n\r\n{}", "a Content-Length that is no size"),
    ("a length with a control byte", b"Content-Length: 2\x1b[2J\r\n\r\n{}", "a Content-Length that is no size: 2\\e[2J\n"),
    ("a length past every size", b"Content-Length: 99999999999999999999999\r\n\r\n{}", "a Content-Length that is no size"),
    ("a header without a name", b":2\r\n\r\n{}", "without Content-Length"),
    ("a long header line without a colon", b"x" * 5000 + b"\r\n\r\n{}", "without a colon"),
    ("input closed inside a header", b"Content-Length: 5\r\n", "closed inside a header"),
    ("two Content-Length headers that disagree", b"Content-Length: %d\r\nContent-Length: 3\r\n\r\n" % len(body) + body,
     "disagree"),
]
for name, data, problem in framing:
    session = Session(SERVER)
    session.send_raw(data)
    if problem is None:
        reply = session.receive()
        check(f"{name}: answered", reply.get("id") == 1 and "result" in reply, reply)
        session.send_raw(frame({"jsonrpc": "2.0", "method": "exit"}))
        session.process.wait(10)
    else:
        status, errors = session.end()
        check(f"{name}: status 1 and a message", status == 1 and "broken message header" in errors and problem in errors,
              (status, errors))
session = Session(SERVER)
session.send_raw(frame(body) + frame(shutdown))
first, second = session.receive(), session.receive()
check("two messages in one write, both answered", first.get("id") == 1 and second.get("id") == 2, (first, second))
session.notify("exit", {})
check("and the session ends well", session.process.wait(10) == 0)

finish()
