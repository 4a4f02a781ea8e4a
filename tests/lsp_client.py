"""A client of vorn-ls over stdio for the end-to-end checks: frames messages, reads the
server's replies with a deadline, and keeps the raw bytes of each for checks that need them."""
import json
import os
import select
import subprocess


def frame(message):
    body = message if isinstance(message, bytes) else json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Session:
    def __init__(self, server):
        self.process = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.next_id = 1
        self.pending = b""
        self.last_raw = b""

    def send(self, message):
        """Frames a message, or a body given as bytes, and sends it."""
        self.send_raw(frame(message))

    def send_raw(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def _read(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            raise TimeoutError(f"no answer from the server within {timeout} s")
        chunk = os.read(self.process.stdout.fileno(), 1 << 20)
        if not chunk:
            raise EOFError("the server closed its output")
        self.pending += chunk

    def receive(self, timeout=60):
        while b"\r\n\r\n" not in self.pending:
            self._read(timeout)
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        headers = {}
        for line in head.split(b"\r\n"):
            name, value = line.split(b":", 1)
            headers[name.strip().lower()] = value.strip()
        length = int(headers[b"content-length"])
        while len(self.pending) < length:
            self._read(timeout)
        self.last_raw, self.pending = self.pending[:length], self.pending[length:]
        return json.loads(self.last_raw)

    def request(self, method, params=None, timeout=60):
        request_id = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": request_id, "method": method, "params": {} if params is None else params})
        return self.reply_to(request_id, timeout)

    def reply_to(self, request_id, timeout=60):
        """The reply with that id, passing over notifications (publishes, log messages)."""
        while True:
            message = self.receive(timeout)
            if "method" not in message and message.get("id") == request_id:
                return message

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self):
        message = self.receive()
        assert message["method"] == "textDocument/publishDiagnostics", message
        return message["params"]["diagnostics"]

    def end(self, timeout=10):
        self.process.stdin.close()
        status = self.process.wait(timeout)
        return status, self.process.stderr.read().decode()


def initialized(server, encodings=None):
    session = Session(server)
    capabilities = {"general": {"positionEncodings": encodings}} if encodings else {}
    reply = session.request("initialize", {"processId": None, "rootUri": None, "capabilities": capabilities})
    session.notify("initialized", {})
    return session, reply["result"]
