#!/usr/bin/env python3
"""The online title services as a test sees them, on 127.0.0.1: answers from the files
of a directory, each request logged one a line to DIR/requests.log.

  test_server.py DIR      prints "PORT PID" once it listens

MusicBrainz: GET /ws/2/discid/ID?... answers DIR/mb-ID.json (200); DIR/mb-ID.status holds
another status (503 for rate limiting); while DIR/mb-ID.gate exists the answer is held (a
server slow to answer, for as long as the test wants; at most two minutes); any other ID is
404. gnudb: GET /cddb.cgi?cmd=cddb+query+DISCID+... answers DIR/gnudb-DISCID.query,
else "202 No match found."; cmd=cddb+read+CATEG+DISCID answers DIR/gnudb-DISCID.read,
else "401 Entry not found."."""
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

root = sys.argv[1]
log_lock = threading.Lock()


def read(name):
    path = os.path.join(root, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        with log_lock, open(os.path.join(root, "requests.log"), "a") as f:
            f.write(self.headers.get("User-Agent", "") + " " + self.path + "\n")
        url = urllib.parse.urlsplit(self.path)
        if url.path.startswith("/ws/2/discid/"):
            disc = url.path[len("/ws/2/discid/"):]
            gate = os.path.join(root, "mb-" + disc + ".gate")
            until = time.monotonic() + 120
            while os.path.exists(gate) and time.monotonic() < until:
                time.sleep(0.02)
            status = read("mb-" + disc + ".status")
            body = read("mb-" + disc + ".json")
            if status:
                return self.answer(int(status), b'{"error": "Your requests are exceeding the allowable rate limit."}',
                                   "application/json")
            if body is None:
                return self.answer(404, b'{"error": "Not Found", "help": "For usage, please see: ..."}',
                                   "application/json")
            return self.answer(200, body, "application/json")
        if url.path == "/cddb.cgi":
            cmd = urllib.parse.parse_qs(url.query).get("cmd", [""])[0].split()
            if cmd[:2] == ["cddb", "query"] and len(cmd) > 2:
                body = read("gnudb-" + cmd[2] + ".query") or b"202 No match found.\r\n"
            elif cmd[:2] == ["cddb", "read"] and len(cmd) > 3:
                body = read("gnudb-" + cmd[3] + ".read") or b"401 Entry not found.\r\n"
            else:
                body = b"500 Unrecognized command.\r\n"
            return self.answer(200, body, "text/plain; charset=UTF-8")
        self.answer(404, b"", "text/plain")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
