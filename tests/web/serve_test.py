#!/usr/bin/env python3
"""web/serve.py against hostile clients and bad options, on loopback: paths that are not files
of the site, slow and idle clients under a low descriptor limit, ports it cannot listen on, a
site built by another user; and the compressed copies the build makes for it."""
import gzip
import http.client
import os
import re
import resource
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")
SERVE = os.path.join(WEB, "serve.py")
sys.path.insert(0, WEB)
import finish_site  # noqa: E402


class Server:
    """serve.py on a free loopback port, its log in a file."""

    def __init__(self, site, *options, descriptors=None, user=None):
        self.log = tempfile.TemporaryFile(mode="w+")

        def before_start():
            if descriptors:
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))
            if user is not None:
                os.setgid(user)
                os.setuid(user)

        program = [sys.executable, SERVE]
        self.copy = None
        if user is not None:
            # Another user may reach neither this checkout nor this interpreter.
            self.copy = tempfile.TemporaryDirectory()
            os.chmod(self.copy.name, 0o755)
            program = ["/usr/bin/python3", shutil.copy(SERVE, self.copy.name)]
        self.process = subprocess.Popen(
            [*program, site, "--port", "0", *options], stdout=subprocess.PIPE,
            stderr=self.log, text=True, preexec_fn=before_start)
        line = self.process.stdout.readline()
        self.port = int(re.search(r":(\d+)/", line).group(1))

    def get(self, path, method="GET", headers=None, tls=None):
        if tls:
            connection = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=10,
                                                     context=tls)
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        self.log.seek(0)
        log = self.log.read()
        self.log.close()
        if self.copy:
            self.copy.cleanup()
        return log


def closed_by_peer(sock, within):
    """Whether the server closes `sock` within `within` seconds."""
    sock.settimeout(within)
    try:
        while sock.recv(4096):
            pass
        return True
    except ConnectionResetError:
        return True
    except (socket.timeout, BlockingIOError):
        return False


class SiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        site = os.path.join(root, "site")
        os.makedirs(os.path.join(site, "sub"))
        os.makedirs(os.path.join(site, "game"))
        os.makedirs(os.path.join(root, "outside"))
        files = {
            "site/index.html": b"<p>home",
            "site/arena.wasm": b"\0asm",
            "site/arena.wasm.gz": gzip.compress(b"\0asm", mtime=0),
            "site/arena.wasm.br": b"brotli of \0asm",
            "site/game/index.html": b"<p>game",
            "outside/index.html": b"<p>outside",
            "outside.txt": b"secret",
        }
        for name, body in files.items():
            with open(os.path.join(root, name), "wb") as f:
                f.write(body)
        os.symlink("index.html", os.path.join(site, "inside-link"))
        os.symlink(os.path.join(root, "outside.txt"), os.path.join(site, "outside-link"))
        os.symlink(os.path.join(root, "outside"), os.path.join(site, "outside-dir"))
        os.mkfifo(os.path.join(site, "pipe"))
        cls.server = Server(site, "--header-timeout", "1")

    @classmethod
    def tearDownClass(cls):
        log = cls.server.stop()
        cls.folder.cleanup()
        assert "Traceback" not in log, log

    def test_paths(self):
        cases = [
            # path, status, body (None: not checked)
            ("/", 200, b"<p>home"),
            ("/index.html?test", 200, b"<p>home"),
            ("/arena.wasm", 200, b"\0asm"),
            ("/game/", 200, b"<p>game"),
            ("/inside-link", 200, b"<p>home"),
            ("/game", 301, None),
            ("/%00", 400, None),
            ("/a%00b.html", 400, None),
            ("/%ff", 400, None),
            ("/../outside.txt", 400, None),
            ("/%2e%2e/outside.txt", 400, None),
            ("http://elsewhere/", 400, None),
            ("/missing", 404, None),
            ("/sub/", 404, None),
            ("/sub", 404, None),
            ("/outside-link", 404, None),
            ("/outside-dir/", 404, None),
            ("/pipe", 404, None),
        ]
        for path, status, body in cases:
            with self.subTest(path=path):
                got_status, headers, got_body = self.server.get(path)
                self.assertEqual(got_status, status)
                if body is not None:
                    self.assertEqual(got_body, body)
        status, headers, _ = self.server.get("/game")
        self.assertEqual(headers["Location"], "/game/")
        _, headers, _ = self.server.get("/arena.wasm")
        self.assertEqual(headers["Content-Type"], "application/wasm")

    def test_compressed_copies(self):
        cases = [
            # path, Accept-Encoding, Content-Encoding, body
            ("/arena.wasm", None, None, b"\0asm"),
            ("/arena.wasm", "gzip", "gzip", gzip.compress(b"\0asm", mtime=0)),
            ("/arena.wasm", "gzip, deflate, br", "br", b"brotli of \0asm"),
            ("/arena.wasm", "br;q=0, gzip;q=0.5", "gzip", gzip.compress(b"\0asm", mtime=0)),
            ("/arena.wasm", "identity", None, b"\0asm"),
            ("/", "gzip, br", None, b"<p>home"),
        ]
        tags = set()
        for path, accepted, encoding, body in cases:
            with self.subTest(path=path, accepted=accepted):
                status, headers, got = self.server.get(
                    path, headers={"Accept-Encoding": accepted} if accepted else {})
                self.assertEqual((status, headers.get("Content-Encoding"), got),
                                 (200, encoding, body))
                self.assertEqual(headers.get("Vary"),
                                 "Accept-Encoding" if path == "/arena.wasm" else None)
                self.assertEqual(headers["Content-Length"], str(len(body)))
                if path == "/arena.wasm":
                    self.assertEqual(headers["Content-Type"], "application/wasm")
                    tags.add(headers["ETag"])
        self.assertEqual(len(tags), 3, "each encoding has its own ETag")

    def test_head_and_revalidation(self):
        status, headers, body = self.server.get("/", method="HEAD")
        self.assertEqual((status, headers["Content-Length"], body), (200, "7", b""))
        status, _, body = self.server.get("/", headers={"If-None-Match": headers["ETag"]})
        self.assertEqual((status, body), (304, b""))

    def test_idle_and_trickling_clients_are_dropped(self):
        idle = socket.create_connection(("127.0.0.1", self.server.port))
        idle.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertTrue(closed_by_peer(idle, 5), "a kept-alive idle connection stays open")
        idle.close()
        trickle = socket.create_connection(("127.0.0.1", self.server.port))
        start = time.monotonic()
        closed = False
        for byte in b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"y" * 100:
            try:
                trickle.sendall(bytes([byte]))
            except OSError:
                closed = True
                break
            if closed_by_peer(trickle, 0.1):
                closed = True
                break
        self.assertTrue(closed, "headers sent a byte at a time are never cut off")
        self.assertLess(time.monotonic() - start, 5)
        trickle.close()


class DescriptorLimitTest(unittest.TestCase):
    def test_slow_clients_do_not_shut_out_others(self):
        with tempfile.TemporaryDirectory() as site:
            with open(os.path.join(site, "index.html"), "wb") as f:
                f.write(b"<p>home")
            # 64 descriptors allow 24 connections; 60 slow clients are more than fit.
            server = Server(site, "--header-timeout", "1", descriptors=64)
            slow = []
            try:
                cpu_before = server.cpu_seconds()
                for _ in range(60):
                    s = socket.socket()
                    s.setblocking(False)
                    s.connect_ex(("127.0.0.1", server.port))
                    slow.append(s)
                time.sleep(0.2)
                for s in slow:
                    try:
                        s.send(b"GET / HTTP/1.1\r\nHost: x\r\n")
                    except OSError:
                        pass  # still queued behind the others
                start = time.monotonic()
                status, _, body = server.get("/")
                waited = time.monotonic() - start
                self.assertEqual((status, body), (200, b"<p>home"))
                self.assertLess(waited, 8, "a client behind 60 slow ones waits too long")
                for s in slow:
                    s.setblocking(True)
                self.assertTrue(all(closed_by_peer(s, 8) for s in slow),
                                "a slow client keeps its connection")
                self.assertLess(server.cpu_seconds() - cpu_before, 2,
                                "the server spins while it waits")
            finally:
                for s in slow:
                    s.close()
                log = server.stop()
            self.assertNotIn("Traceback", log)


@unittest.skipUnless(shutil.which("openssl"), "needs Debian's openssl")
class HttpsTest(unittest.TestCase):
    def test_https_with_the_machines_own_authority(self):
        with tempfile.TemporaryDirectory() as root:
            site = os.path.join(root, "site")
            tls = os.path.join(root, "tls")
            os.makedirs(site)
            with open(os.path.join(site, "index.html"), "wb") as f:
                f.write(b"<p>home")
            subprocess.run(["bash", os.path.join(WEB, "certificate.sh"), tls], check=True,
                           capture_output=True)
            ca = os.path.join(tls, "arena-ca.crt")
            server = Server(site, "--header-timeout", "1", "--cert",
                            os.path.join(tls, "server.crt"), "--key",
                            os.path.join(tls, "server.key"), "--ca-cert", ca)
            try:
                trusting = ssl.create_default_context(cafile=ca)
                self.assertEqual(server.get("/", tls=trusting)[::2], (200, b"<p>home"))
                with open(ca, "rb") as f:
                    self.assertEqual(server.get("/arena-ca.crt", tls=trusting)[::2],
                                     (200, f.read()))
                with self.assertRaises(ssl.SSLCertVerificationError):
                    server.get("/", tls=ssl.create_default_context())
                plain = socket.create_connection(("127.0.0.1", server.port))
                plain.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
                self.assertTrue(closed_by_peer(plain, 5), "plain HTTP on the HTTPS port")
                plain.close()
                silent = socket.create_connection(("127.0.0.1", server.port))
                self.assertTrue(closed_by_peer(silent, 5), "a handshake that never comes")
                silent.close()
                self.assertEqual(server.get("/", tls=trusting)[0], 200)
            finally:
                log = server.stop()
            self.assertNotIn("Traceback", log)


class SiteOfAnotherUserTest(unittest.TestCase):
    """A site copied to a host and served by a user other than the one who built it."""

    def test_copies_are_as_readable_as_their_files(self):
        with tempfile.TemporaryDirectory() as site:
            path = os.path.join(site, "arena.wasm")
            with open(path, "wb") as f:
                f.write(b"\0asm" * 1000)
            os.chmod(path, 0o644)
            kept = os.umask(0o077)  # what a builder's private umask (and brotli) would give
            try:
                finish_site.compress(site)
            finally:
                os.umask(kept)
            copies = [name for name in os.listdir(site) if name.endswith((".gz", ".br"))]
            self.assertIn("arena.wasm.gz", copies)
            for name in copies:
                with self.subTest(copy=name):
                    self.assertEqual(os.stat(os.path.join(site, name)).st_mode & 0o777, 0o644)

    def test_a_copy_it_cannot_read_gives_way_to_the_next_form(self):
        with tempfile.TemporaryDirectory() as root:
            os.chmod(root, 0o755)
            files = {"index.html": (b"<p>home", 0o644), "arena.wasm": (b"\0asm", 0o644),
                     "arena.wasm.br": (b"br", 0o600),
                     "arena.wasm.gz": (gzip.compress(b"\0asm", mtime=0), 0o644)}
            for name, (body, mode) in files.items():
                with open(os.path.join(root, name), "wb") as f:
                    f.write(body)
                os.chmod(os.path.join(root, name), mode)
            # Root reads every file: it serves as nobody, whom the builder's mode shuts out.
            if os.geteuid() == 0:
                server = Server(root, user=65534)
            else:
                os.chmod(os.path.join(root, "arena.wasm.br"), 0)
                server = Server(root)
            try:
                status, headers, body = server.get("/arena.wasm",
                                                   headers={"Accept-Encoding": "br, gzip"})
                self.assertEqual((status, headers.get("Content-Encoding"), body),
                                 (200, "gzip", files["arena.wasm.gz"][0]))
            finally:
                log = server.stop()
            self.assertNotIn("Traceback", log)


class OptionsTest(unittest.TestCase):
    def test_ports_it_cannot_listen_on(self):
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen()
        with tempfile.TemporaryDirectory() as site:
            with open(os.path.join(site, "index.html"), "wb") as f:
                f.write(b"<p>home")
            for port in ["70000", "-1", str(busy.getsockname()[1])]:
                with self.subTest(port=port):
                    run = subprocess.run([sys.executable, SERVE, site, "--port", port],
                                         capture_output=True, text=True, timeout=10)
                    self.assertEqual(run.returncode, 2)
                    self.assertRegex(run.stderr, r"^serve\.py: cannot listen on 127\.0\.0\.1:%s: "
                                     % re.escape(port))
                    self.assertNotIn("Traceback", run.stderr)
        busy.close()

    def test_limits_that_would_keep_idle_clients(self):
        with tempfile.TemporaryDirectory() as site:
            with open(os.path.join(site, "index.html"), "wb") as f:
                f.write(b"<p>home")
            for option, value in [("--header-timeout", "0"), ("--header-timeout", "-1"),
                                  ("--header-timeout", "nan"), ("--header-timeout", "inf"),
                                  ("--header-timeout", "1e308"), ("--max-connections", "0")]:
                with self.subTest(option=option, value=value):
                    run = subprocess.run([sys.executable, SERVE, site, "--port", "0", option,
                                          value], capture_output=True, text=True, timeout=10)
                    self.assertEqual(run.returncode, 2)
                    self.assertRegex(run.stderr, r"serve\.py: error: the (header timeout|"
                                     r"connection cap) must be")
                    self.assertNotIn("Traceback", run.stderr)


if __name__ == "__main__":
    unittest.main()
