"""The server against hostile clients, over raw sockets and a plain HTTP
client: names that are not this server's, changes not sent as JSON, slow and
many connections, long lines, pipelined requests, broken framing, deep JSON.
Whatever is refused is answered at once and changes nothing."""

import concurrent.futures
import json
import os
import socket
import subprocess
import threading
import time
import unittest

from simweb import Sim, SimTestCase, wait_until

BRIGHTNESS = 34
HEAD_DEADLINE = 10  # seconds the server gives a request head
PER_CLIENT = 64     # connections at once from one address


def answers(data):
    """[(status, headers, body)] of the HTTP answers in data, in order."""
    found = []
    while data.startswith(b"HTTP/1.1 "):
        head, _, rest = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
        length = int(headers.get("content-length", "0"))
        found.append((int(lines[0].split()[1]), headers, rest[:length]))
        data = rest[length:]
    return found


class HostileClients(SimTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.own_host = f"127.0.0.1:{cls.sim.port}"

    def sets_since(self, since):
        return [c["call"] for c in self.sim.ia_calls(since)["calls"] if c["option"] == "set"]

    def post_raw(self, path, body, extra=b""):
        return (self.sim.head(path, "POST") + b"Content-Type: application/json\r\n" + extra +
                b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def test_a_name_that_is_not_this_server_is_refused(self):
        port = self.sim.port
        since = self.sim.latest_call()
        evil = {"Host": f"evil.example:{port}", "Origin": f"http://evil.example:{port}"}
        for method, path, body in [("POST", "/api/channels/1/params", "(34,44)"),
                                   ("POST", "/api/channels/1/reset", ""), ("GET", "/api/channels", None)]:
            with self.subTest(method=method, path=path):
                reply = self.sim.request(method, path, body, evil)
                self.assertEqual(reply.status, 421, reply)
                self.assertIn("evil.example", reply.json()["error"])
        for host in (f"localhost:{port}", f"LocalHost:{port}", f"[::1]:{port}", self.own_host):
            with self.subTest(host=host):
                self.assertEqual(self.sim.request("GET", "/api/clock", None, {"Host": host}).status, 200)
        # The right Host but another site's page, or a change not sent as JSON.
        cases = [({"Origin": f"http://evil.example:{port}"}, 403), ({"Origin": "null"}, 403),
                 ({"Origin": f"http://localhost:{port}"}, 200), ({"Content-Type": "text/plain"}, 415),
                 ({"Content-Type": "application/x-www-form-urlencoded"}, 415)]
        for headers, status in cases:
            with self.subTest(headers=headers):
                value = 45 if status == 200 else 46
                self.assertEqual(self.sim.request("POST", "/api/channels/1/params", f"(34,{value})", headers).status,
                                 status)
        connection_without_type = self.sim.raw(self.sim.head("/api/channels/1/params", "POST") +
                                               b"Content-Length: 7\r\n\r\n(34,47)")
        self.assertEqual([a[0] for a in answers(connection_without_type)], [415])
        self.assertEqual(self.sets_since(since), ["34=45"])

    def test_api_answers_are_never_documents(self):
        for path in ("/api/channels/1/style", "/api/channels"):
            with self.subTest(path=path):
                headers = {k.lower(): v for k, v in self.sim.request("GET", path).headers.items()}
                self.assertIn("sandbox", headers["content-security-policy"])
                self.assertIn("default-src 'none'", headers["content-security-policy"])
                self.assertEqual(headers["x-content-type-options"], "nosniff")

    def test_framing_errors_are_answered_at_once_and_apply_nothing(self):
        since = self.sim.latest_call()
        body = b"(34,48)"
        cases = [
            ("transfer-encoding gzip", self.sim.head("/api/channels/1/params", "POST") +
             b"Content-Type: application/json\r\nTransfer-Encoding: gzip\r\n\r\n" + body, 501),
            ("two lengths", self.post_raw("/api/channels/1/params", body, b"Content-Length: 3\r\n"), 400),
            ("no colon", self.sim.head() + b"NoColonHere\r\n\r\n", 400),
            ("folded", self.sim.head() + b"X-One: a\r\n folded\r\n\r\n", 400),
            ("NUL", self.sim.head() + b"X-One: a\x00b\r\n\r\n", 400),
            ("length -1", self.sim.head("/api/channels/1/params", "POST") + b"Content-Length: -1\r\n\r\n", 400),
            ("length 2^64", self.sim.head("/api/channels/1/params", "POST") +
             b"Content-Length: 18446744073709551616\r\n\r\n", 400),
            ("two hosts", self.sim.head() + b"Host: evil.example\r\n\r\n", 400),
            ("no host", b"GET /api/clock HTTP/1.1\r\n\r\n", 400),
        ]
        for name, data, status in cases:
            with self.subTest(name):
                started = time.monotonic()
                got = answers(self.sim.raw(data, seconds=5))
                self.assertEqual([a[0] for a in got], [status])
                self.assertTrue(got[0][1]["content-type"].startswith("application/json"))
                self.assertLess(time.monotonic() - started, 2)
        self.assertEqual(self.sets_since(since), [])

    def test_pipelined_requests_are_answered_or_never_applied(self):
        since = self.sim.latest_call()
        data = b"".join(self.post_raw("/api/channels/1/params", b"(34,%d)" % v) for v in range(71, 76))
        got = answers(self.sim.raw(data))
        self.assertGreaterEqual(len(got), 1)
        if len(got) < 5:
            self.assertEqual(got[-1][1].get("connection"), "close")
        applied = [f"34={v}" for v in range(71, 71 + len(got))]
        self.assertEqual([json.loads(a[2])["text"] for a in got], [f"(34,{v})" for v in range(71, 71 + len(got))])
        self.assertEqual(self.sets_since(since), applied)
        got = answers(self.sim.raw((self.sim.head() + b"\r\n") * 100))
        self.assertTrue(len(got) == 100 or (len(got) >= 1 and got[-1][1].get("connection") == "close"), got[-1:])
        self.assertTrue(all(a[0] == 200 for a in got))

    def test_long_lines_stop_at_8_kib_and_memory_stays_flat(self):
        line = b"GET /api/clock?x=" + b"a" * 9000 + b" HTTP/1.1\r\nHost: " + self.own_host.encode() + b"\r\n\r\n"
        self.assertEqual([a[0] for a in answers(self.sim.raw(line))], [414])
        header = self.sim.head() + b"X-Long: " + b"b" * 9000 + b"\r\n\r\n"
        self.assertEqual([a[0] for a in answers(self.sim.raw(header))], [431])
        fits = self.sim.head() + b"X-Long: " + b"b" * 8000 + b"\r\n\r\n"
        self.assertEqual([a[0] for a in answers(self.sim.raw(fits))], [200])

        def endless(prefix):
            """Sends prefix, then up to 20 MiB of one line; what came back and how much was sent."""
            with socket.create_connection((self.sim.host, self.sim.port), timeout=10) as sock:
                sent = 0
                try:
                    sock.sendall(prefix)
                    block = b"c" * 65536
                    while sent < 20 * 1024 * 1024:
                        sock.sendall(block)
                        sent += len(block)
                except OSError:
                    pass
                received = b""
                try:
                    while chunk := sock.recv(65536):
                        received += chunk
                except OSError:
                    pass
                return received, sent

        rss_before = self.sim.status_field("VmRSS")
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(endless, [b"GET /", b"GET /", self.sim.head() + b"X: ", self.sim.head() + b"Y: "]))
        for received, sent in results:
            self.assertIn(answers(received)[0][0] if received else None, (414, 431))
        self.assertLess(self.sim.status_field("VmRSS") - rss_before, 8 * 1024, "kB of resident memory")
        self.assertLess(self.sim.status_field("VmHWM") - rss_before, 16 * 1024, "kB of peak resident memory")

    def test_deep_json_is_refused_at_parse_and_errors_quote_the_body(self):
        for depth in (9, 4000, 32768):
            with self.subTest(depth=depth):
                reply = self.sim.request("POST", "/api/channels/1/params", "[" * depth + "]" * depth)
                self.assertEqual(reply.status, 400, reply)
                self.assertIn("deeper than 8", reply.json()["error"])
        reply = self.sim.request("POST", "/api/channels/1/params", '[[34,5],[ 1 , 2,  3 ]]')
        self.assertIn("[ 1 , 2,  3 ]", reply.json()["error"])
        self.assertEqual(self.sim.request("GET", "/api/clock").status, 200)

    def test_out_of_range_sets_carry_the_command_lines_warnings(self):
        answer = self.sim.post("/api/channels/1/params", "(34,101)")
        self.assertTrue(answer["ok"])
        self.assertTrue(any("101 is" in w and "34" in w for w in answer["warnings"]), answer)
        self.assertEqual(self.sim.post("/api/channels/1/params", "(34,50)")["warnings"], [])

    def test_ia_log_names_the_keys(self):
        self.sim.post("/api/channels/1/params", "(2353,77)")
        calls = self.sim.ia_calls(self.sim.latest_call() - 1)["calls"]
        self.assertEqual((calls[-1]["call"], calls[-1]["name"]), ("2353=77", "KEY_CONTRAST"))

    def test_listen_backlog_is_the_systems(self):
        with open("/proc/sys/net/core/somaxconn", encoding="ascii") as stream:
            system = int(stream.read())
        listing = subprocess.run(["ss", "-Hltn", f"sport = :{self.sim.port}"], capture_output=True, text=True,
                                 check=True).stdout.split()
        self.assertEqual(int(listing[2]), system, listing)


class SlowClients(unittest.TestCase):
    """Connections that drip their heads neither hold the others up nor stay past the deadline."""

    def setUp(self):
        self.sim = Sim("bullet").start()

    def tearDown(self):
        try:
            self.assertEqual(self.sim.stop(), 0, self.sim.output())
        finally:
            self.sim.cleanup()

    def test_drippers_are_cut_at_the_deadline_and_others_are_served(self):
        stop = threading.Event()
        cut = []

        def drip(source):
            with socket.create_connection((self.sim.host, self.sim.port), timeout=30,
                                          source_address=(source, 0)) as sock:
                started = time.monotonic()
                try:
                    for byte in self.sim.head().decode() + "X-Slow: " + "s" * 1000:
                        if stop.is_set():
                            return
                        sock.sendall(byte.encode())
                        time.sleep(0.5)
                    # Cut: the answer is a 408 or the connection is gone.
                except OSError:
                    pass
                finally:
                    received = b""
                    try:
                        sock.settimeout(2)
                        received = sock.recv(4096)
                    except OSError:
                        pass
                    cut.append((time.monotonic() - started, received[:12]))

        threads = [threading.Thread(target=drip, args=(f"127.0.0.{2 + i % 4}",), daemon=True) for i in range(40)]
        for thread in threads:
            thread.start()
        try:
            started = time.monotonic()
            while time.monotonic() - started < 4:
                begun = time.monotonic()
                self.assertEqual(self.sim.request("GET", "/api/channels", timeout=5).status, 200)
                self.assertLess(time.monotonic() - begun, 1.5)
            for thread in threads:
                thread.join(HEAD_DEADLINE + 10)
        finally:
            stop.set()
        self.assertEqual(len(cut), 40)
        # The deadline, then a refused client's two seconds to stop sending.
        for seconds, received in cut:
            self.assertLess(seconds, HEAD_DEADLINE + 5)
            self.assertIn(received, (b"", b"HTTP/1.1 408"))

    def test_one_address_gets_no_more_than_its_share(self):
        idle = []
        try:
            for _ in range(PER_CLIENT + 10):
                idle.append(socket.create_connection((self.sim.host, self.sim.port), timeout=10))
            refused = 0
            for sock in idle:
                sock.settimeout(0.5)
                try:
                    refused += sock.recv(1) == b""
                except socket.timeout:
                    pass
                except ConnectionResetError:
                    refused += 1
            self.assertEqual(refused, 10)
            # Another address is served the while, and so is this one once its own close.
            self.assertEqual(answers(self.sim.raw(self.sim.head() + b"\r\n", source="127.0.0.9"))[0][0], 200)
        finally:
            for sock in idle:
                sock.close()
        wait_until(lambda: bool(answers(self.sim.raw(self.sim.head() + b"\r\n", seconds=2))), 10,
                   "127.0.0.1 served again")
        fds = self.sim.open_fds()
        for _ in range(200):
            self.assertEqual(answers(self.sim.raw(self.sim.head() + b"\r\n"))[0][0], 200)
        self.assertLessEqual(self.sim.open_fds(), fds + 2)


if __name__ == "__main__":
    unittest.main()
