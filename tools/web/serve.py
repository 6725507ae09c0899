#!/usr/bin/python3
"""Serves a folder on the loopback interface as a static host should serve the site.

    serve.py [--quiet] [--header NAME:VALUE]... DIR PORT
                                   PORT 0: any free one; the first line says which

Text, the module and the fonts go gzipped (level 9) to a browser that takes
it, pictures as they are; every answer is to be revalidated (no-cache, with
Last-Modified), and a .wasm file has the type that compiling it while it
downloads needs. Each --header goes on every answer too (a test's content
security policy, say). The request log goes to stderr, unless --quiet.
"""
import email.utils
import gzip
import http.server
import io
import os
import sys
import threading

COMPRESSED = {".html", ".js", ".css", ".wasm", ".ttf", ".webmanifest", ".json", ".txt", ".svg"}
TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json", ".js": "text/javascript"}


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keeps connections, as a real host does
    disable_nagle_algorithm = True  # else a body written after its headers waits for the browser's delayed ACK
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    _gzipped = {}  # (path, mtime, size) -> bytes
    _lock = threading.Lock()
    extra_headers = []  # (name, value) on every answer

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        for name, value in self.extra_headers:
            self.send_header(name, value)
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts or os.path.splitext(path)[1].lower() not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()  # as it is, or a redirection, a listing or an error
        stat = os.stat(path)
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError, IndexError):
                pass
        key = (path, stat.st_mtime_ns, stat.st_size)
        with self._lock:
            body = self._gzipped.get(key)
        if body is None:
            with open(path, "rb") as file:
                body = gzip.compress(file.read(), compresslevel=9, mtime=0)
            with self._lock:
                self._gzipped[key] = body
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.end_headers()
        return io.BytesIO(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that closes a page drops the answers still under way: nothing went wrong here.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    args = sys.argv[1:]
    quiet = args[:1] == ["--quiet"]
    args = args[1:] if quiet else args
    while args[:1] == ["--header"] and len(args) > 1 and ":" in args[1]:
        name, value = args[1].split(":", 1)
        Handler.extra_headers.append((name.strip(), value.strip()))
        args = args[2:]
    if len(args) != 2 or not args[1].isdigit():
        sys.exit(__doc__)
    directory, port = args[0], int(args[1])
    if quiet:
        Handler.log_message = lambda *_: None

    def handler(*args, **kwargs):
        return Handler(*args, directory=directory, **kwargs)

    try:
        server = Server(("127.0.0.1", port), handler)
    except OSError as e:
        sys.exit(f"Cannot serve on 127.0.0.1 port {port}: {e.strerror}. "
                 "Another server may be using it; pick another port (make web-serve WEB_PORT=8001).")
    url = f"http://127.0.0.1:{server.server_port}/"
    print(f"Serving HTTP on 127.0.0.1 port {server.server_port} ({url}); Ctrl+C stops it", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
