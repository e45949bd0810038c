#!/usr/bin/python3
"""A small web server standing in for the maker's download server in tests
and demos. It serves the files under ROOT and prints "PORT <n>" once it
listens on 127.0.0.1.

    download-server.py ROOT [--port N]

Leading path words change how the rest of the path is answered, and can be
combined ("/slow/nolength/help/vetly.chm"):

    /nolength/...  no Content-Length; the end of the body is the end of the connection
    /redirect/...  302 Found to the rest of the path
    /drop/...      the full length announced, half the body sent, the connection dropped
    /slow/...      the body in ten pieces, 0.15 s apart
    /huge/...      a length of 2^63 - 1 bytes announced, then the body as it is
    /endless/...   no Content-Length, and the body over and over until the
                   client hangs up

"/nolength/drop/..." sends half the body and closes: a cut that looks like
the end.

A file that is not there is 404 Not Found.
"""
import argparse
import os
import socket
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

WORDS = ("nolength", "redirect", "drop", "slow", "huge", "endless")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, fmt, *args):  # keep the tests' output clean
        pass

    def do_GET(self):
        parts = [p for p in self.path.split("?", 1)[0].split("/") if p]
        words = set()
        while parts and parts[0] in WORDS:
            words.add(parts.pop(0))
        rest = "/" + "/".join(parts)

        if "redirect" in words:
            self.send_response(302, "Found")
            self.send_header("Location", rest)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        path = os.path.realpath(os.path.join(self.root, *parts))
        if not path.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(path):
            body = b"not here"
            self.send_response(404, "Not Found")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        with open(path, "rb") as f:
            body = f.read()

        self.send_response(200, "OK")
        self.send_header("Content-Type", "application/octet-stream")
        if "huge" in words:
            self.send_header("Content-Length", str(2**63 - 1))
            self.send_header("Connection", "close")
            self.close_connection = True
        elif "nolength" in words or "endless" in words:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()

        if "endless" in words:
            piece = body or b"\0"
            try:
                while True:
                    self.wfile.write(piece)
            except OSError:
                pass
            return
        if "drop" in words:
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if "slow" in words:
            step = max(1, (len(body) + 9) // 10)
            for i in range(0, len(body), step):
                self.wfile.write(body[i : i + step])
                self.wfile.flush()
                time.sleep(0.15)
            return
        self.wfile.write(body)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("root")
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    Handler.root = args.root
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
