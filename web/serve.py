#!/usr/bin/env python3
"""Serves the built page (build/web/site) over HTTP on one address and port.

Loopback by default; --bind 0.0.0.0 lets a phone on the same network reach it. Port 0 picks a
free port. The first line on stdout names the address to open.
"""
import argparse
import functools
import http.server
import os
import sys
import threading
import time


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Static files with the types a WebAssembly page needs and no stale copies."""

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".js": "text/javascript",
    }

    def end_headers(self):
        # A rebuilt game is picked up by the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site", help="the folder to serve")
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", type=int, default=8080, help="port (0: any free one)")
    parser.add_argument("--stop-with-parent", action="store_true",
                        help="stop when the process that started the server is gone (tests)")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit("serve.py: %s has no index.html; build the page first" % args.site)
    handler = functools.partial(SiteHandler, directory=args.site)
    try:
        server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    except OSError as e:
        sys.exit("serve.py: cannot listen on %s:%d: %s" % (args.bind, args.port, e.strerror))
    if args.stop_with_parent:
        parent = os.getppid()

        def watch():
            while os.getppid() == parent:
                time.sleep(0.5)
            server.shutdown()

        threading.Thread(target=watch, daemon=True).start()
    host, port = server.server_address[:2]
    shown = "127.0.0.1" if host in ("0.0.0.0", "") else host
    print("Serving %s at http://%s:%d/" % (args.site, shown, port), flush=True)
    if host in ("0.0.0.0", "::"):
        print("On a phone on the same network, open http://<this machine's address>:%d/ "
              "(hostname -I lists the addresses)" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
