#!/usr/bin/env python3
"""Serves the browser build's folder, and nothing else, for `./zorvi web`.

Bound to 127.0.0.1 unless --lan is given, so that nothing on the network reaches it by accident.
"""
import argparse
import functools
import http.server
import os
import socket
import sys

TYPES = {".wasm": "application/wasm", ".data": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".js": "text/javascript"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def list_directory(self, path):  # the folder's contents are nobody's business
        self.send_error(404)
        return None

    def translate_path(self, path):
        """The file in the folder that `path` names, or None when it names nothing to serve."""
        try:
            full = os.path.realpath(super().translate_path(path))
        except ValueError:  # a NUL byte, or a lone surrogate that is no file name
            return None
        # Links inside the folder must not lead out of it.
        root = os.path.realpath(self.directory)
        return full if full == root or full.startswith(root + os.sep) else None

    def send_head(self):
        # Answered here: the base class would go on to open whatever the path gave.
        if self.translate_path(self.path) is None:
            self.send_error(404)
            return None
        return super().send_head()

    def end_headers(self):
        # A new build must reach the service worker's update check, not an old cached copy.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def lan_address():
    # Which address the network reaches us on; a UDP socket sends nothing by connecting.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.connect(("10.255.255.255", 1))
            return s.getsockname()[0]
        except OSError:
            return None


def main():
    parser = argparse.ArgumentParser(description="Serves Zorvi's browser build.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--lan", action="store_true",
                        help="also answer other machines on the network (a phone)")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        sys.exit(f"zorvi web: no build in {args.folder}")
    host = "0.0.0.0" if args.lan else "127.0.0.1"
    handler = functools.partial(Handler, directory=args.folder)
    try:
        server = http.server.ThreadingHTTPServer((host, args.port), handler)
    except OSError as e:
        sys.exit(f"zorvi web: cannot listen on {host}:{args.port}: {e.strerror} (try --port N)")
    port = server.server_address[1]
    print(f"Zorvi is served on http://localhost:{port} (Ctrl+C stops it)", flush=True)
    if args.lan:
        address = lan_address()
        if address:
            print(f"On a phone on the same network open http://{address}:{port}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
