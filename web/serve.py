#!/usr/bin/env python3
"""Serves the built page (build/web/site) over HTTP, or HTTPS, on one address and port.

Loopback by default; --bind 0.0.0.0 lets a phone on the same network reach it. Port 0 picks a
free port. The first line on stdout names the address to open.

With --cert and --key it speaks HTTPS only (a phone's browser installs the game and runs its
service worker only on a secure origin); --ca-cert names the certificate of the authority that
signed them, served at /arena-ca.crt for the phone to trust.

A file the build compressed is sent as its FILE.br or FILE.gz beside it, with its own type and
a Content-Encoding, when the client takes that encoding.

Only regular files inside the site folder are served (a symlink that leads out of it is not
found, a folder shows its index.html or nothing). Every client must finish each request's line
and headers within the header timeout, a transfer that stalls for longer than the stall timeout
is dropped, and at most a bounded number of connections are served at once (fewer under a low
descriptor limit): a client that keeps its connection idle can hold a slot only for a while,
and the others wait in the listening queue instead of being turned away.
"""
import argparse
import email.utils
import errno
import http.server
import os
import resource
import selectors
import socket
import ssl
import sys
import threading
import time
import urllib.parse

# Connections served at once, unless the descriptor limit allows fewer.
MAX_CONNECTIONS = 64
# Descriptors kept free for the server itself; each connection needs two (its socket and the
# file it sends).
RESERVED_DESCRIPTORS = 16
DESCRIPTORS_PER_CONNECTION = 2
HEADER_TIMEOUT = 10.0
# The longest header timeout one may ask for: a longer one (or an endless one) would let idle
# clients hold their slots again.
MAX_HEADER_TIMEOUT = 3600.0
STALL_TIMEOUT = 30.0
# How often expired connections are looked for, at most.
WATCH_INTERVAL = 0.25


def connection_cap(wanted):
    soft, _ = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft == resource.RLIM_INFINITY:
        return wanted
    return max(1, min(wanted, (soft - RESERVED_DESCRIPTORS) // DESCRIPTORS_PER_CONNECTION))


class Deadlines:
    """Shuts down the sockets whose deadline has passed, which ends any read waiting on them."""

    def __init__(self):
        self._lock = threading.Lock()
        self._due = {}
        threading.Thread(target=self._watch, daemon=True).start()

    def arm(self, sock, seconds):
        with self._lock:
            self._due[sock] = time.monotonic() + seconds

    def disarm(self, sock):
        with self._lock:
            self._due.pop(sock, None)

    def _watch(self):
        while True:
            time.sleep(WATCH_INTERVAL)
            now = time.monotonic()
            with self._lock:
                expired = [s for s, due in self._due.items() if due <= now]
                for s in expired:
                    del self._due[s]
            for s in expired:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


class SiteHandler(http.server.BaseHTTPRequestHandler):
    """GET and HEAD of the site's files, with the types a WebAssembly page needs."""

    protocol_version = "HTTP/1.1"
    server_version = "arena-serve"
    sys_version = ""
    types = {
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".json": "application/json",
        ".webmanifest": "application/manifest+json",
        ".png": "image/png",
        ".txt": "text/plain; charset=utf-8",
        ".crt": "application/x-x509-ca-cert",
    }
    # The compressed copies the build keeps beside a file, in order of preference.
    suffixes = {"br": ".br", "gzip": ".gz"}

    def handle_one_request(self):
        # The request line and headers must all arrive in time, however slowly they trickle.
        self.server.deadlines.arm(self.connection, self.server.header_timeout)
        super().handle_one_request()

    def parse_request(self):
        parsed = super().parse_request()
        self.server.deadlines.disarm(self.connection)
        return parsed

    def do_GET(self):
        self.send_file(with_body=True)

    def do_HEAD(self):
        self.send_file(with_body=False)

    def resolve(self):
        """The served file's path, or an HTTP status and a reason."""
        target = self.path.split("?", 1)[0].split("#", 1)[0]
        if target == "/arena-ca.crt" and self.server.ca_cert:
            return self.server.ca_cert, 200, None
        try:
            relative = urllib.parse.unquote(target, errors="strict")
        except UnicodeDecodeError:
            return None, 400, "the path is not UTF-8"
        if not relative.startswith("/") or "\0" in relative:
            return None, 400, "not a file path"
        parts = [p for p in relative.split("/") if p not in ("", ".")]
        if ".." in parts:
            return None, 400, "the path leaves the site"
        site = self.server.site
        path = os.path.realpath(os.path.join(site, *parts))
        if path != site and not path.startswith(site + os.sep):
            return None, 404, None
        if os.path.isdir(path):
            # A folder is its index.html or nothing: folders are never listed.
            path = os.path.realpath(os.path.join(path, "index.html"))
            if not path.startswith(site + os.sep) or not os.path.isfile(path):
                return None, 404, None
            if not relative.endswith("/"):
                return None, 301, None
        # Only regular files: a FIFO or a device would hang or never end.
        if not os.path.isfile(path):
            return None, 404, None
        return path, 200, None

    def accepted_encodings(self):
        accepted = set()
        for item in self.headers.get("Accept-Encoding", "").split(","):
            name, _, weight = item.strip().partition(";")
            weight = weight.strip().removeprefix("q=")
            try:
                if weight and float(weight) <= 0:
                    continue
            except ValueError:
                continue
            accepted.add(name.strip().lower())
        return accepted

    def compressible(self, path):
        return any(os.path.isfile(path + suffix) for suffix in self.suffixes.values())

    def encodings(self, path):
        """The encodings of `path` the client takes that the build made beside it, best first
        (brotli before gzip), each with the file that holds it; then none and `path` itself."""
        accepted = self.accepted_encodings()
        for encoding, suffix in self.suffixes.items():
            candidate = path + suffix
            if encoding in accepted and os.path.isfile(candidate) and \
                    os.path.realpath(candidate).startswith(self.server.site + os.sep):
                yield encoding, candidate
        yield None, path

    def send_file(self, with_body):
        path, status, reason = self.resolve()
        if status == 301:
            self.send_response(301)
            self.send_header("Location", self.path.split("?", 1)[0] + "/")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if status != 200:
            self.send_error(status, reason)
            return
        for encoding, sent in self.encodings(path):
            try:
                body = open(sent, "rb")
                break
            except OSError:
                continue  # a copy this server may not read: the next form of the file
        else:
            self.send_error(404)
            return
        with body:
            stat = os.fstat(body.fileno())
            tag = '"%x-%x%s"' % (stat.st_size, stat.st_mtime_ns, "-" + encoding if encoding else "")
            unchanged = self.headers.get("If-None-Match") == tag
            self.send_response(304 if unchanged else 200)
            self.send_header("Content-Type", self.types.get(os.path.splitext(path)[1],
                                                            "application/octet-stream"))
            if encoding:
                self.send_header("Content-Encoding", encoding)
            if self.compressible(path):
                self.send_header("Vary", "Accept-Encoding")
            self.send_header("ETag", tag)
            self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
            # A rebuilt game is picked up by the next reload.
            self.send_header("Cache-Control", "no-cache")
            self.send_header("X-Content-Type-Options", "nosniff")
            if unchanged:
                self.end_headers()
                return
            self.send_header("Content-Length", str(stat.st_size))
            self.end_headers()
            if with_body:
                while chunk := body.read(256 * 1024):
                    self.wfile.write(chunk)

    def log_message(self, format, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))


class SiteServer:
    """Accepts connections while a slot is free and serves each on a thread of its own."""

    def __init__(self, site, listener, header_timeout, max_connections, tls=None, ca_cert=None):
        self.site = os.path.realpath(site)
        self.listener = listener
        self.tls = tls
        self.ca_cert = ca_cert
        self.header_timeout = header_timeout
        self.deadlines = Deadlines()
        self.slots = threading.BoundedSemaphore(max_connections)
        self.stopping = threading.Event()

    def serve(self):
        selector = selectors.DefaultSelector()
        selector.register(self.listener, selectors.EVENT_READ)
        while not self.stopping.is_set():
            # A client beyond the cap waits in the listening queue until a slot frees.
            if not self.slots.acquire(timeout=0.5):
                continue
            try:
                if not selector.select(timeout=0.5):
                    self.slots.release()
                    continue
                connection, address = self.listener.accept()
            except OSError as e:
                self.slots.release()
                if e.errno in (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM):
                    # Out of descriptors: wait for connections to finish instead of spinning.
                    time.sleep(0.1)
                continue
            try:
                threading.Thread(target=self.handle, args=(connection, address),
                                 daemon=True).start()
            except RuntimeError:
                connection.close()
                self.slots.release()

    def handle(self, connection, address):
        try:
            connection.settimeout(STALL_TIMEOUT)
            if self.tls:
                # The handshake runs here, on the connection's own thread, within the header
                # timeout: a client that never finishes it holds no more than its slot.
                connection = self.tls.wrap_socket(connection, server_side=True,
                                                  do_handshake_on_connect=False)
                self.deadlines.arm(connection, self.header_timeout)
                connection.do_handshake()
            SiteHandler(connection, address, self)
        except OSError:
            pass  # the client went away or was too slow
        except Exception as e:  # noqa: BLE001 - one bad request must not end the server
            sys.stderr.write("serve.py: serving %s failed: %r\n" % (address[0], e))
        finally:
            self.deadlines.disarm(connection)
            connection.close()
            self.slots.release()

    def stop(self):
        self.stopping.set()


def cannot_listen(bind, port, why):
    sys.stderr.write("serve.py: cannot listen on %s:%s: %s\n" % (bind, port, why))
    sys.exit(2)


def listen(bind, port):
    if not 0 <= port <= 65535:
        cannot_listen(bind, port, "a port is a number from 0 to 65535")
    try:
        family, kind, proto, _, address = socket.getaddrinfo(
            bind, port, type=socket.SOCK_STREAM, flags=socket.AI_PASSIVE)[0]
        listener = socket.socket(family, kind, proto)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(address)
        listener.listen(MAX_CONNECTIONS)
    except socket.gaierror as e:
        cannot_listen(bind, port, e.strerror)
    except OSError as e:
        cannot_listen(bind, port, e.strerror or str(e))
    return listener


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site", help="the folder to serve")
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", type=int, default=8080, help="port (0: any free one)")
    parser.add_argument("--header-timeout", type=float, default=HEADER_TIMEOUT,
                        help="seconds a client has for each request's line and headers")
    parser.add_argument("--max-connections", type=int, default=MAX_CONNECTIONS,
                        help="connections served at once (fewer under a low descriptor limit)")
    parser.add_argument("--cert", help="HTTPS: the server's certificate (PEM)")
    parser.add_argument("--key", help="HTTPS: its private key (PEM)")
    parser.add_argument("--ca-cert", help="HTTPS: the signing authority's certificate, "
                        "served at /arena-ca.crt")
    parser.add_argument("--stop-with-parent", action="store_true",
                        help="stop when the process that started the server is gone (tests)")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit("serve.py: %s has no index.html; build the page first" % args.site)
    # Written so that a timeout that is not a number fails it too.
    if not 0 < args.header_timeout <= MAX_HEADER_TIMEOUT:
        parser.error("the header timeout must be more than 0 and at most %g seconds"
                     % MAX_HEADER_TIMEOUT)
    if args.max_connections < 1:
        parser.error("the connection cap must be positive")
    if bool(args.cert) != bool(args.key) or (args.ca_cert and not args.cert):
        parser.error("HTTPS needs both --cert and --key (and --ca-cert only with them)")
    tls = None
    if args.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.minimum_version = ssl.TLSVersion.TLSv1_2
        try:
            tls.load_cert_chain(args.cert, args.key)
        except (OSError, ssl.SSLError) as e:
            sys.stderr.write("serve.py: cannot read the certificate %s or key %s: %s\n" %
                             (args.cert, args.key, e))
            sys.exit(2)
    listener = listen(args.bind, args.port)
    server = SiteServer(args.site, listener, args.header_timeout,
                        connection_cap(args.max_connections), tls,
                        os.path.realpath(args.ca_cert) if args.ca_cert else None)
    if args.stop_with_parent:
        parent = os.getppid()

        def watch():
            while os.getppid() == parent:
                time.sleep(0.5)
            server.stop()

        threading.Thread(target=watch, daemon=True).start()
    host, port = listener.getsockname()[:2]
    shown = "127.0.0.1" if host in ("0.0.0.0", "::", "") else host
    scheme = "https" if tls else "http"
    print("Serving %s at %s://%s:%d/" % (args.site, scheme, shown, port), flush=True)
    if host in ("0.0.0.0", "::"):
        print("On a phone on the same network, open %s://<this machine's address>:%d/ "
              "(hostname -I lists the addresses)" % (scheme, port), flush=True)
    if args.ca_cert:
        print("A phone trusts the server once it has installed %s://<address>:%d/arena-ca.crt "
              "(see the README)" % (scheme, port), flush=True)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    finally:
        listener.close()


if __name__ == "__main__":
    main()
