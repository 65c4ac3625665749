#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1, as a phone's browser would get it from a web server:
the right types (application/wasm lets the browser compile while it downloads) and gzip for
whoever asks for it (each file compressed once before the first request, at the highest level,
as a static host keeps its files).

    tools/web/serve.py FOLDER [--port N]     (0, the default: a free port; the address is printed)
"""
import argparse
import gzip
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".json": "application/manifest+json", ".png": "image/png"}


def handler_for(root):
    packed = {}  # path -> (modification time, gzip bytes)

    def packed_body(path, body=None):
        """The file compressed, as a static host keeps it (made again when the file changed)."""
        mtime = os.path.getmtime(path)
        cached = packed.get(path)
        if not cached or cached[0] != mtime:
            if body is None:
                with open(path, "rb") as f:
                    body = f.read()
            cached = packed[path] = (mtime, gzip.compress(body, 9))
        return cached[1]

    # Compressed before the first request, so that no page load waits for it.
    for name in os.listdir(root):
        if os.path.isfile(os.path.join(root, name)):
            packed_body(os.path.join(root, name))

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            name = self.path.split("?", 1)[0].split("#", 1)[0].lstrip("/") or "index.html"
            path = os.path.realpath(os.path.join(root, name))
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                self.send_error(404, "no such file")
                return
            with open(path, "rb") as f:
                body = f.read()
            kind = TYPES.get(os.path.splitext(path)[1], "application/octet-stream")
            zipped = "gzip" in self.headers.get("Accept-Encoding", "")
            if zipped:
                body = packed_body(path, body)
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            if zipped:
                self.send_header("Content-Encoding", "gzip")
            self.end_headers()
            self.wfile.write(body)

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    root = os.path.realpath(args.folder)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit(f"serve: no index.html in {root}: build the page first (tools/web/build.sh)")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler_for(root))
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
