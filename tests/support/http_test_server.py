#!/usr/bin/env python3
"""A small HTTP or HTTPS server on 127.0.0.1 for the tests.

It serves the routes of a JSON file, writes each request head to a log file, prints
"PORT <n>" once it listens, and ends by itself: when its standard input closes (the test
ended or died) or when its lifetime is over.

config: {"routes": {"/path": {"status": 200, "body_file": "FILE"}}, "hang": false}
Paths without a route answer 404. With "hang" the server accepts and never answers.
"""
import argparse
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()

    with open(args.config, encoding="utf-8") as f:
        config = json.load(f)
    routes = config.get("routes", {})
    hang = bool(config.get("hang", False))
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            with log_lock, open(args.log, "a", encoding="latin-1") as log:
                log.write(self.requestline + "\n" + str(self.headers) + "\n")
            if hang:
                time.sleep(args.lifetime)
                return
            route = routes.get(self.path)
            status, body = 404, b"no such page"
            if route is not None:
                status = int(route["status"])
                with open(route["body_file"], "rb") as f:
                    body = f.read()
            self.send_response(status)
            self.send_header("Content-Type", "text/html; charset=iso-8859-1")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def log_message(self, *unused):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        # The handshake happens in the handler's thread, so a client that stops halfway holds no one.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.handle_error = lambda *unused: None

    def end_when_stdin_closes():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=end_when_stdin_closes, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
