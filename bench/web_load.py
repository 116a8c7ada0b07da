#!/usr/bin/python3
"""Load test of sensor-sim --serve, on loopback only: clients (8 by default)
each set and read back a key of their own, concurrently, for a bounded time
and a bounded number of requests. Then every key's last value set must be
the value read back and, after a flush, the value in the scheme's file.
Prints requests per second and latency percentiles as a Markdown table.

  web_load.py --sim build/plain/tools/sensor-sim [--seconds 5] [--requests 20000] [--clients 8]

Each client is a process of its own with one keep-alive connection, so the
clients do not share an interpreter lock; a latency is the time from sending
a request to having read its whole answer, client work included.
"""

import argparse
import concurrent.futures
import http.client
import json
import multiprocessing
import os
import socket
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "sensor-sim", "tests", "web"))
from simweb import Sim  # noqa: E402

PLAIN_HANDLERS = ("doIaCmd", "")  # keys that only reach the IA library and the scheme
PAGE_TICK = 0.1  # seconds between the polls of the page; the sensor page polls once a second


def plain_sliders(sim, channel, keys):
    """Slider keys of a channel's page whose set is a plain IA call."""
    handlers = {k["key"]: k["handler"] for k in sim.get("/api/keys")["keys"]}
    style = ElementTree.fromstring(sim.request("GET", f"/api/channels/{channel}/style").body)
    return [(channel, int(p.get("id")), int(p.get("min")), int(p.get("max"))) for p in style.iter()
            if p.get("type") == "slider" and handlers.get(int(p.get("id")), "") in PLAIN_HANDLERS][:keys]


def client(host, port, channel, key, low, high, seconds, requests, results):
    """Sets the key and reads it back until the time or the count runs out."""
    connection = http.client.HTTPConnection(host, port, timeout=30)
    sets, gets, wrong, last = [], [], 0, None
    deadline = time.monotonic() + seconds
    value = low
    for count in range(requests):
        if time.monotonic() > deadline:
            break
        if count % 2 == 0:
            value = low + (value - low + 7) % (high - low + 1)
            body = json.dumps([[key, value]])
            start = time.perf_counter()
            connection.request("POST", f"/api/channels/{channel}/params", body=body,
                               headers={"Content-Type": "application/json"})
            answer = json.loads(connection.getresponse().read())
            sets.append(time.perf_counter() - start)
            if answer.get("result") != 0:
                wrong += 1
            last = value
        else:
            start = time.perf_counter()
            connection.request("GET", f"/api/channels/{channel}/params?ids=({key})")
            answer = json.loads(connection.getresponse().read())
            gets.append(time.perf_counter() - start)
            if answer.get("params") != [[key, last]]:
                wrong += 1
    connection.close()
    results.put((channel, key, last, sets, gets, wrong))


def reader(host, port, seconds, requests, results):
    """Polls as the page does, ten times as often: the channels, then the IA calls and video
    notifications after the last seen."""
    connection = http.client.HTTPConnection(host, port, timeout=30)
    polls, gaps, seen = [], 0, {"ialog": 0, "video": 0}
    deadline = time.monotonic() + seconds
    for count in range(requests):
        if time.monotonic() > deadline:
            break
        # Paced, not waited on: the next poll is due a tick after the first.
        time.sleep(max(0.0, deadline - seconds + count * PAGE_TICK - time.monotonic()))
        start = time.perf_counter()
        connection.request("GET", "/api/channels")
        connection.getresponse().read()
        for log, items in (("ialog", "calls"), ("video", "notifications")):
            connection.request("GET", f"/api/{log}?since={seen[log]}")
            page = json.loads(connection.getresponse().read())
            numbers = [entry["seq"] for entry in page[items]]
            # Numbered one by one, none lost but those the feed says it dropped.
            if numbers and numbers != list(range(seen[log] + 1 + page["dropped"], numbers[-1] + 1)):
                gaps += 1
            seen[log] = numbers[-1] if numbers else seen[log]
        polls.append(time.perf_counter() - start)
    connection.close()
    results.put(("page", None, None, polls, [], gaps))


WORKERS = {"client": client, "reader": reader}


def run_worker(name, *args):
    """Runs a worker so that its outcome, or why it has none, always reaches the queue (the last argument)."""
    try:
        WORKERS[name](*args)
    except Exception as error:  # the parent reports it; it must not wait for an outcome that never comes
        args[-1].put(("error", None, None, [], [], f"{name}: {error!r}"))


def percentile(samples, fraction):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else 0.0


def timed_get(host, port, source, timeout):
    """One GET /api/clock on a connection of its own from source: (seconds, status or None)."""
    start = time.perf_counter()
    try:
        with socket.create_connection((host, port), timeout=timeout, source_address=(source, 0)) as sock:
            sock.sendall(f"GET /api/clock HTTP/1.1\r\nHost: {host}:{port}\r\nConnection: close\r\n\r\n".encode())
            answer = b""
            while chunk := sock.recv(65536):
                answer += chunk
        return time.perf_counter() - start, int(answer.split()[1]) if answer.startswith(b"HTTP/") else None
    except OSError:
        return time.perf_counter() - start, None


def hostile(sim, seconds):
    """Slow clients, long lines and a burst of connections, all on loopback; rows of figures."""
    rows = []
    memory = lambda: (sim.status_field("VmRSS"), sim.open_fds())  # noqa: E731
    rows.append(("before", *memory(), ""))
    # 40 connections drip a header byte every half second (from 127.0.0.2 to .5)
    # while a client asks once every 50 ms.
    stop = threading.Event()

    def drip(source):
        try:
            with socket.create_connection((sim.host, sim.port), timeout=5, source_address=(source, 0)) as sock:
                sock.sendall(f"GET /api/clock HTTP/1.1\r\nHost: {sim.host}:{sim.port}\r\n".encode())
                while not stop.wait(0.5):
                    sock.sendall(b"X")
        except OSError:
            pass

    drippers = [threading.Thread(target=drip, args=(f"127.0.0.{2 + i % 4}",), daemon=True) for i in range(40)]
    for thread in drippers:
        thread.start()
    samples = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and len(samples) < 400:
        samples.append(timed_get(sim.host, sim.port, "127.0.0.1", 5))
        time.sleep(0.05)
    stop.set()
    for thread in drippers:
        thread.join(10)
    served = [t for t, status in samples if status == 200]
    rows.append(("40 slow clients: others answered", *memory(),
                 f"{len(served)}/{len(samples)}, p99 {percentile(served, 0.99) * 1e3:.1f} ms"))
    # Four lines of 20 MiB at once.

    def endless(prefix):
        try:
            with socket.create_connection((sim.host, sim.port), timeout=10) as sock:
                sock.sendall(prefix)
                for _ in range(320):
                    sock.sendall(b"c" * 65536)
                answer = sock.recv(64)
        except OSError as error:
            return type(error).__name__
        return answer.split(b"\r\n")[0].decode("latin-1")

    head = f"GET /api/clock HTTP/1.1\r\nHost: {sim.host}:{sim.port}\r\nX: ".encode()
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        answers = list(pool.map(endless, [b"GET /", b"GET /", head, head]))
    peak = sim.status_field("VmHWM")
    rows.append(("4 lines of 20 MiB", *memory(), f"{'; '.join(sorted(set(answers)))}; peak RSS {peak} kB"))
    # 1,000 connections at once, 50 from each of 20 addresses, one GET each.
    started = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(1000) as pool:
        burst = list(pool.map(lambda i: timed_get(sim.host, sim.port, f"127.0.1.{1 + i % 20}", 30), range(1000)))
    elapsed = time.perf_counter() - started
    ok = sorted(t for t, status in burst if status == 200)
    rows.append(("1,000 connections at once", *memory(),
                 f"{len(ok)}/1000 answered in {elapsed:.2f} s, p99 {percentile(ok, 0.99) * 1e3:.0f} ms"))
    return rows


def run(arguments):
    os.environ["SENSOR_SIM"] = arguments.sim
    sim = Sim("dual").start()
    failures = []
    try:
        targets = plain_sliders(sim, 1, arguments.clients - arguments.clients // 4)
        targets += plain_sliders(sim, 2, arguments.clients - len(targets))
        if len(targets) < arguments.clients:
            raise SystemExit(f"only {len(targets)} plain slider keys for {arguments.clients} clients")
        context = multiprocessing.get_context("spawn")
        results = context.Queue()
        workers = [context.Process(target=run_worker, args=("client", sim.host, sim.port, channel, key, low, high,
                                                            arguments.seconds, arguments.requests, results))
                   for channel, key, low, high in targets]
        # A page polling the channels and the logs meanwhile, as the sensor page does.
        workers.append(context.Process(target=run_worker, args=("reader", sim.host, sim.port, arguments.seconds,
                                                                arguments.requests, results)))
        started = time.perf_counter()
        for worker in workers:
            worker.start()
        outcomes = [results.get(timeout=arguments.seconds + 120) for _ in workers]
        elapsed = time.perf_counter() - started
        for worker in workers:
            worker.join()
        polls = [p for outcome in outcomes if outcome[0] == "page" for p in outcome[3]]
        if any(outcome[5] for outcome in outcomes if outcome[0] == "page"):
            failures.append("the page's log reads skipped numbers the feed did not drop")
        failures += [outcome[5] for outcome in outcomes if outcome[0] == "error"]
        outcomes = [outcome for outcome in outcomes if outcome[0] not in ("page", "error")]

        hostile_rows = hostile(sim, min(arguments.seconds, 3)) if arguments.hostile else []
        for channel in (1, 2):
            answer = sim.post(f"/api/channels/{channel}/flush")
            if not answer["written"]:
                failures.append(f"channel {channel}: flush wrote nothing ({answer})")
        files = {c["id"]: sim.scheme_file(c["file"]) for c in sim.get("/api/channels")["channels"]}
        for channel, key, last, _, _, wrong in outcomes:
            if wrong:
                failures.append(f"channel {channel} key {key}: {wrong} answers were not the value set")
            if sim.value(channel, key) != last:
                failures.append(f"channel {channel} key {key}: reads {sim.value(channel, key)}, last set {last}")
            if files[channel].get(key) != last:
                failures.append(f"channel {channel} key {key}: the file holds {files[channel].get(key)}, "
                                f"last set {last}")
        if sim.stop() != 0:
            failures.append("sensor-sim did not stop cleanly:\n" + sim.output())
    finally:
        sim.cleanup()

    sets = [s for outcome in outcomes for s in outcome[3]]
    gets = [g for outcome in outcomes for g in outcome[4]]
    total = len(sets) + len(gets)
    rows = [("set (POST params)", sets), ("get (GET params)", gets), ("all sets and gets", sets + gets),
            ("page poll (3 GETs: channels, ialog, video)", polls)]
    print(f"{len(outcomes)} clients and a polling page, keys {', '.join(f'{c}:{k}' for c, k, _, _ in targets)}; "
          f"{total} requests in {elapsed:.2f} s: {total / elapsed:.0f} requests/s")
    print("| requests | count | p50 (ms) | p99 (ms) | max (ms) |")
    print("| --- | ---: | ---: | ---: | ---: |")
    for name, samples in rows:
        print(f"| {name} | {len(samples)} | {percentile(samples, 0.50) * 1e3:.2f} | "
              f"{percentile(samples, 0.99) * 1e3:.2f} | {max(samples, default=0) * 1e3:.2f} |")
    if hostile_rows:
        print()
        print("| hostile clients | RSS (kB) | fds | outcome |")
        print("| --- | ---: | ---: | --- |")
        for name, rss, fds, outcome in hostile_rows:
            print(f"| {name} | {rss} | {fds} | {outcome} |")
    for failure in failures:
        print("FAILED:", failure)
    print("every last value read back and in the flushed files" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sim", required=True, help="the sensor-sim program")
    parser.add_argument("--seconds", type=float, default=5.0, help="how long the clients run at most")
    parser.add_argument("--requests", type=int, default=20000, help="requests per client at most")
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--no-hostile", dest="hostile", action="store_false",
                        help="leave out the slow clients, long lines and the burst of connections")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
