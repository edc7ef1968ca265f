#!/usr/bin/env python3
"""Serves one page, and nothing else of its folder, on 127.0.0.1 at a port
the system picks, until Ctrl-C; prints its address first.

  scripts/serve-page.py <page.html>
"""
import http.server
import os
import sys


def main():
    if len(sys.argv) != 2:
        print("usage: scripts/serve-page.py <page.html>", file=sys.stderr)
        return 2
    if not os.path.isfile(sys.argv[1]):
        print(f"run: there is no page at {sys.argv[1]}", file=sys.stderr)
        return 1
    path = os.path.abspath(sys.argv[1])
    name = os.path.basename(path)

    class OnePage(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path.split("?", 1)[0] not in ("/", "/" + name):
                self.send_error(404)
                return
            with open(path, "rb") as page:
                body = page.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), OnePage)
    print(f"run: Quorvell is at http://127.0.0.1:{server.server_address[1]}/{name} "
          "(open it in a browser; Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print("\nrun: server stopped", file=sys.stderr)
        return 130
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
