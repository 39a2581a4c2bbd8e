#!/usr/bin/env python3
"""The browser build's server (serve.py) answers every request, hostile ones included: what
leads out of its folder or names no file gets 404, never a dropped connection or a traceback."""
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve.py")


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="zorvi_serve_")
        root = self.work.name
        site = os.path.join(root, "site")
        os.makedirs(os.path.join(site, "assets"))
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("<title>Zorvi</title>")
        with open(os.path.join(site, "assets", "a.json"), "w") as f:
            f.write("{}")
        with open(os.path.join(root, "secret.txt"), "w") as f:
            f.write("not to be served")
        # Links out of the site, to a file and to a folder, and one inside it.
        os.symlink(os.path.join(root, "secret.txt"), os.path.join(site, "out.txt"))
        os.symlink(root, os.path.join(site, "up"))
        os.symlink(os.path.join(site, "assets", "a.json"), os.path.join(site, "in.json"))
        self.server = subprocess.Popen(
            [sys.executable, SERVE, site, "--port", "0"], stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True)
        # The first line names the port it listens on.
        line = self.server.stdout.readline()
        self.assertIn("http://localhost:", line)
        self.port = int(line.split("http://localhost:")[1].split()[0])

    def tearDown(self):
        self.server.terminate()
        self.server.communicate()
        self.work.cleanup()

    def status(self, path, method="GET"):
        # A hang guard only: every answer here comes at once.
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            connection.putheader("Host", "localhost")
            connection.endheaders()
            response = connection.getresponse()
            body = response.read()
            return response.status, body
        finally:
            connection.close()

    def test_every_request_gets_an_answer_and_nothing_leaves_the_site(self):
        cases = [
            ("/", 200), ("/index.html", 200), ("/assets/a.json", 200), ("/in.json", 200),
            ("/assets", 301), ("/assets/", 404),     # a folder's contents are not listed
            ("/missing", 404),
            ("/out.txt", 404), ("/up/secret.txt", 404), ("/up/", 404),  # links out of it
            ("/../secret.txt", 404), ("/%2e%2e/secret.txt", 404),
            ("/%00", 404), ("/index.html%00", 404), ("/a%00b/c", 404),  # NUL bytes
            ("/%ed%a0%80", 404), ("/%ff", 404),  # a lone surrogate, a byte that is no UTF-8
        ]
        for method in ("GET", "HEAD"):
            for path, want in cases:
                with self.subTest(method=method, path=path):
                    status, body = self.status(path, method)
                    self.assertEqual(status, want)
                    self.assertNotIn(b"not to be served", body)
        self.server.terminate()
        _, errors = self.server.communicate()
        self.assertNotIn("Traceback", errors)
        self.assertNotIn("Exception occurred", errors)


if __name__ == "__main__":
    unittest.main()
