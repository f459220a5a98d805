#!/usr/bin/env python3
"""Serves the web build of the game on 127.0.0.1 (never on other addresses).

The page has no threads, so it needs no cross-origin isolation; pass --isolate to send the
COOP/COEP headers anyway (a build with threads needs them). Files are sent gzip-compressed
when the browser accepts it, as a real host would.
"""
import argparse
import functools
import gzip
import http.server
import io
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    isolate = False
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if self.isolate:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def send_head(self):
        # Compress the large files on the fly when the browser accepts gzip.
        path = self.translate_path(self.path)
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts or not os.path.isfile(path) or not path.endswith((".wasm", ".data", ".js")):
            return super().send_head()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), compresslevel=6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def log_message(self, fmt, *args):
        if os.environ.get("SC_WEB_LOG_REQUESTS"):
            super().log_message(fmt, *args)


def make_server(root, port, isolate=False):
    """A server bound to 127.0.0.1:port (0 picks a free port) serving `root`."""
    handler = type("BoundHandler", (Handler,), {"isolate": isolate})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=root))
    server.daemon_threads = True
    return server


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--root", required=True, help="the build's web/ folder")
    ap.add_argument("--port", type=int, default=8017)
    ap.add_argument("--isolate", action="store_true", help="send cross-origin isolation headers")
    args = ap.parse_args()
    server = make_server(args.root, args.port, args.isolate)
    print(f"web: serving {args.root}", flush=True)
    print(f"web: open http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
