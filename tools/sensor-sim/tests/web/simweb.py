"""sensor-sim --serve for the web tests and the load test: starts the
simulator on a free loopback port with a root of its own, talks to its API
with a plain HTTP client, and waits on conditions, never for fixed times.

Settings from the environment:
  SENSOR_SIM     the sensor-sim program (required)
  SIM_EMULATOR   a command the program runs under (qemu-user in a cross build)
"""

import http.client
import json
import os
import re
import shlex
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

START_SECONDS = 120  # a sanitizer or emulator build starts slowly
STOP_SECONDS = 60
URL_LINE = re.compile(r"\[sim\] serving the sensor page of profile \S+ on (http://\S+) ")


def wait_until(predicate, seconds, what):
    """Asks predicate until it answers something true; fails after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        found = predicate()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {seconds} s: {what}")
        time.sleep(0.05)


def program_command(*arguments):
    """The command line that runs sensor-sim (under SIM_EMULATOR when set) with arguments."""
    return shlex.split(os.environ.get("SIM_EMULATOR", "")) + [os.environ["SENSOR_SIM"], *arguments]


def run_program(*arguments, **options):
    """sensor-sim run to its end with no input; options go to subprocess.run."""
    return subprocess.run(program_command(*arguments), capture_output=True, stdin=subprocess.DEVNULL, **options)


class Reply:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def __repr__(self):
        return f"Reply({self.status}, {self.body[:200]!r})"


class Sim:
    """One sensor-sim --serve process; start() again after stop() is a restart on the same root."""

    def __init__(self, profile="dual", root=None, extra=(), address="127.0.0.1:0"):
        self.profile = profile
        self._own_root = root is None
        self.root = root or tempfile.mkdtemp(prefix="sensor-sim-web-")
        self.extra = list(extra)
        self.address = address
        self.process = None
        self.url = None
        self.lines = []
        self._seen = threading.Condition()

    # ---- process ----

    def start(self):
        command = program_command("--profile", self.profile, "--root", self.root, "--serve", self.address,
                                  *self.extra)
        self.lines = []
        self.url = None
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        # The library prints on every read: the pipe is drained all the time.
        threading.Thread(target=self._drain, args=(self.process,), daemon=True).start()
        with self._seen:
            ended = not self._seen.wait_for(lambda: self.url or self.process.poll() is not None, START_SECONDS)
        if self.url is None:
            self.kill()
            raise AssertionError(("no URL within %d s" % START_SECONDS if ended else "sensor-sim ended") +
                                 ":\n" + self.output())
        parts = urllib.parse.urlsplit(self.url)
        self.host, self.port = parts.hostname, parts.port
        return self

    def _drain(self, process):
        for raw in process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self._seen:
                self.lines.append(line)
                match = URL_LINE.match(line)
                if match and self.url is None:
                    self.url = match.group(1)
                self._seen.notify_all()
        with self._seen:
            self._seen.notify_all()

    def stop(self):
        """SIGTERM, as Ctrl-C's sibling; returns the exit status."""
        if self.process is None:
            return None
        self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("sensor-sim did not stop on SIGTERM:\n" + self.output())
        self._forget()
        return status

    def _forget(self):
        self.process.stdout.close()
        self.process = None

    def kill(self):
        if self.process is not None:
            self.process.kill()
            self.process.wait()
            self._forget()

    def output(self, last=60):
        with self._seen:
            return "\n".join(self.lines[-last:])

    def sim_lines(self):
        with self._seen:
            return [line for line in self.lines if line.startswith("[sim]")]

    # ---- HTTP ----

    def request(self, method, path, body=None, headers=None, timeout=60):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        try:
            if isinstance(body, (list, dict)):
                body = json.dumps(body)
            if isinstance(body, str):
                body = body.encode("utf-8")
            if body is None and method == "POST":
                body = b""
            headers = dict(headers or {})
            # Every change is sent as JSON, as the page sends it.
            if method == "POST":
                headers.setdefault("Content-Type", "application/json")
            connection.request(method, path, body=body, headers=headers)
            response = connection.getresponse()
            return Reply(response.status, dict(response.getheaders()), response.read())
        finally:
            connection.close()

    def get(self, path):
        reply = self.request("GET", path)
        assert reply.status == 200, f"GET {path}: {reply}"
        return reply.json()

    def post(self, path, body=None):
        reply = self.request("POST", path, body)
        assert reply.status == 200, f"POST {path}: {reply}"
        return reply.json()

    def value(self, channel, key):
        params = self.get(f"/api/channels/{channel}/params?ids=({key})")["params"]
        return dict(map(tuple, params)).get(key)

    def ia_calls(self, since=0):
        return self.get(f"/api/ialog?since={since}&limit=5000")

    def latest_call(self):
        return self.get("/api/ialog?limit=0")["latest"]

    def channel(self, channel):
        return self.get("/api/channels")["channels"][channel - 1]

    def raw(self, data, seconds=10, source="127.0.0.1"):
        """Sends bytes as they are on one connection and reads until the server closes it (or seconds pass)."""
        with socket.create_connection((self.host, self.port), timeout=seconds, source_address=(source, 0)) as sock:
            sock.sendall(data)
            received = b""
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                try:
                    chunk = sock.recv(65536)
                except (socket.timeout, ConnectionResetError):
                    break
                if not chunk:
                    break
                received += chunk
            return received

    def head(self, path="/api/clock", method="GET", host=None):
        """A request head with this server's own Host, for raw()."""
        return f"{method} {path} HTTP/1.1\r\nHost: {host or f'{self.host}:{self.port}'}\r\n".encode()

    # ---- the process ----

    def status_field(self, name):
        """A field of /proc/PID/status of the server, in its own unit (VmRSS in kB)."""
        with open(f"/proc/{self.process.pid}/status", encoding="ascii") as stream:
            for line in stream:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
        raise AssertionError(f"no {name} in /proc/{self.process.pid}/status")

    def open_fds(self):
        return len(os.listdir(f"/proc/{self.process.pid}/fd"))

    # ---- files ----

    def scheme_file(self, camera_path):
        """The records of a scheme file in the root: little-endian (key, value) pairs of 32 bits."""
        with open(self.root + camera_path, "rb") as stream:
            data = stream.read()
        return dict(struct.unpack_from("<ii", data, offset) for offset in range(0, len(data) - 7, 8))

    def merged_style(self, channel):
        with open(f"{self.root}/tmp/merge_style_ch{channel}.xml", encoding="utf-8") as stream:
            return stream.read()

    def cleanup(self):
        self.kill()
        if self._own_root:
            subprocess.run(["rm", "-rf", self.root], check=False)


class SimTestCase(unittest.TestCase):
    """Tests that share one simulator, started with PROFILE and EXTRA before the first."""

    PROFILE = "dual"
    EXTRA = ()

    @classmethod
    def setUpClass(cls):
        cls.sim = Sim(cls.PROFILE, extra=cls.EXTRA).start()

    @classmethod
    def tearDownClass(cls):
        try:
            assert cls.sim.stop() == 0, cls.sim.output()
        finally:
            cls.sim.cleanup()
