#!/usr/bin/env python3
"""A loopback proxy between a CUPS client and a private CUPS server that
misbehaves at one named IPP operation, as a broken network or a sick server
does.

It listens on a socket of its own (the client's CUPS_SERVER) and passes every
connection through to the server's socket, byte for byte, until it sees the
first request of the named operation on any connection. Then, on that
connection only (every other, earlier or later, passes through untouched):

    cut         closes the connection at once, both ways (a link that drops)
    halfopen    forwards nothing more either way and keeps the connection open
                (a link that went silent: no reset, no end)
    freeze:PID  stops the server process PID (SIGSTOP) and forwards nothing
                more; the test wakes it (SIGCONT) itself
    kill:PID    kills the server process PID (SIGKILL), then closes
    delay:S     holds the request S seconds, then passes everything on; a
                client that has gone by then is not written to

The request is held from the start of its body: the server has seen at most
its HTTP header.

    ipp_proxy.py UPSTREAM_SOCKET LISTEN_SOCKET OPERATION ACTION

prints "ready" on standard output once it listens, and "triggered" when it
acted; it runs until it is ended (SIGTERM), and then removes its socket. The
tests start and stop it through their server helper
(tests/support/private_servers.py, `with-servers --ipp-proxy ...`), which
ends it with the test however the test ends. Python 3 standard library only.
"""

import os
import re
import signal
import socket
import sys
import threading
import time

# The operation ids of RFC 8011 and CUPS that a print job passes through.
OPERATIONS = {
    "print-job": 0x0002,
    "create-job": 0x0005,
    "send-document": 0x0006,
    "cancel-job": 0x0008,
    "get-printer-attributes": 0x000B,
    "cups-get-default": 0x4001,
}


def request_start(operation):
    """The first bytes of an IPP request of that operation: version, the
    operation id, any request id, then the operation attributes, which every
    request opens with attributes-charset."""
    op = OPERATIONS[operation].to_bytes(2, "big")
    return re.compile(rb"[\x01\x02][\x00\x01\x02]" + re.escape(op) + rb".{4}\x01\x47\x00\x12attributes-charset",
                      re.S)


class Proxy:
    def __init__(self, upstream, listen, operation, action):
        self.upstream = upstream
        self.listen = listen
        self.pattern = request_start(operation)
        self.action, _, arg = action.partition(":")
        self.arg = arg
        if self.action not in ("cut", "halfopen", "freeze", "kill", "delay"):
            raise SystemExit("unknown action %r" % action)
        self.lock = threading.Lock()
        self.triggered = False

    def serve(self):
        if os.path.exists(self.listen):
            os.unlink(self.listen)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(self.listen)
        server.listen(16)
        print("ready", flush=True)
        while True:
            client, _ = server.accept()
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                upstream.connect(self.upstream)
            except OSError:
                client.close()
                continue
            Connection(self, client, upstream).start()

    def claim(self):
        """True for the one connection that acts."""
        with self.lock:
            if self.triggered:
                return False
            self.triggered = True
            return True


class Connection:
    def __init__(self, proxy, client, upstream):
        self.proxy = proxy
        self.client = client
        self.upstream = upstream
        self.silent = threading.Event()  # forward nothing more either way
        self.tail = b""

    def start(self):
        threading.Thread(target=self.up, daemon=True).start()
        threading.Thread(target=self.down, daemon=True).start()

    def close(self):
        for s in (self.client, self.upstream):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def down(self):
        """Server to client."""
        try:
            while True:
                data = self.upstream.recv(65536)
                if not data or self.silent.is_set():
                    break
                self.client.sendall(data)
        except OSError:
            pass
        if not self.silent.is_set():
            try:
                self.client.shutdown(socket.SHUT_WR)
            except OSError:
                pass

    def up(self):
        """Client to server, watching for the operation."""
        pending = b""  # a chunk's size line, held until its chunk follows
        try:
            while True:
                data = self.client.recv(65536)
                if not data:
                    break
                if self.silent.is_set():
                    continue  # read and dropped
                data, pending = pending + data, b""
                at = self.find(data)
                if at is None:
                    keep = 0 if self.proxy.triggered else self.size_line_at_end(data)
                    self.forward(data[:len(data) - keep])
                    pending = data[len(data) - keep:]
                    continue
                self.forward(data[:at])
                if not self.act(data[at:]):
                    return
        except OSError:
            pass
        self.close()

    def forward(self, data):
        self.upstream.sendall(data)
        self.tail = (self.tail + data)[-64:]

    def size_line_at_end(self, data):
        """How many bytes at the end of data may be the size line of a chunk
        whose bytes have not come yet (a server stalls on such a line just as
        on the chunk), to be held with the chunk."""
        m = re.search(rb"\n([0-9A-Fa-f]{1,8}(?:\r\n?)?)$", self.tail + data)
        return len(m.group(1)) if m and len(m.group(1)) <= len(data) else 0

    def find(self, data):
        """Where in data the operation's request starts (None: not there, or
        another connection acted already). The bytes forwarded last are
        searched with it, for a request that began there."""
        if self.proxy.triggered:
            return None
        window = self.tail + data
        m = self.proxy.pattern.search(window)
        if not m or not self.proxy.claim():
            return None
        start = m.start()
        # A chunked body: the request is held from its chunk's size line.
        chunk = re.search(rb"\n([0-9A-Fa-f]+\r\n)$", window[:start])
        if chunk:
            start = chunk.start(1)
        return max(0, start - len(self.tail))

    def act(self, held):
        """Acts on the request (held: its bytes so far); False when the
        connection is done with."""
        p = self.proxy
        print("triggered", flush=True)
        if p.action == "cut":
            self.close()
            return False
        if p.action == "kill":
            os.kill(int(p.arg), signal.SIGKILL)
            self.close()
            return False
        if p.action == "freeze":
            os.kill(int(p.arg), signal.SIGSTOP)
            self.silent.set()
            return True
        if p.action == "halfopen":
            self.silent.set()
            return True
        # delay: hold what comes meanwhile, then pass it all on
        end = time.monotonic() + float(p.arg)
        self.client.settimeout(0.1)
        while time.monotonic() < end:
            try:
                data = self.client.recv(65536)
            except socket.timeout:
                continue
            if not data:
                self.close()  # the client went: nothing is passed on
                return False
            held += data
        self.client.settimeout(None)
        self.upstream.sendall(held)
        return True


def main():
    if len(sys.argv) != 5 or sys.argv[3] not in OPERATIONS:
        raise SystemExit(__doc__)
    listen = sys.argv[2]

    def end(*_):
        try:
            os.unlink(listen)
        except OSError:
            pass
        os._exit(0)
    signal.signal(signal.SIGTERM, end)
    Proxy(*sys.argv[1:]).serve()


if __name__ == "__main__":
    main()
