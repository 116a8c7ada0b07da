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
import http.client
import json
import multiprocessing
import os
import sys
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
            connection.request("POST", f"/api/channels/{channel}/params", body=body)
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
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
