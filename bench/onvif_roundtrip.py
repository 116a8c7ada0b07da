#!/usr/bin/python3
"""One SetImagingSettings round trip against the same set through the JSON
API, in one run of sensor-sim --serve on loopback: brightness and contrast of
channel 1, over one keep-alive connection each, the two kinds interleaved, a
bounded number of requests. Each SOAP request carries a fresh UsernameToken
(a new nonce, as a client sends). Prints a Markdown table of latencies and
the stores the coalescing wrote for all of the ONVIF sets.

  onvif_roundtrip.py --sim build/plain/tools/sensor-sim [--requests 2000]
"""

import argparse
import base64
import datetime
import hashlib
import http.client
import json
import os
import re
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "sensor-sim", "tests", "web"))
from simweb import Sim, wait_until  # noqa: E402

STORES = re.compile(r"onvif: (\d+) scheme stores written")

USER = "bench"
PASSWORD = "bench-" + base64.b16encode(os.urandom(6)).decode()


def token():
    nonce = os.urandom(16)
    created = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"
    digest = base64.b64encode(hashlib.sha1(nonce + created.encode() + PASSWORD.encode()).digest()).decode()
    return ('<s:Header><Security s:mustUnderstand="1" '
            'xmlns="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd">'
            f'<UsernameToken><Username>{USER}</Username><Password Type="http://docs.oasis-open.org/wss/2004/01/'
            f'oasis-200401-wss-username-token-profile-1.0#PasswordDigest">{digest}</Password>'
            f'<Nonce>{base64.b64encode(nonce).decode()}</Nonce><Created xmlns="http://docs.oasis-open.org/wss/2004/'
            f'01/oasis-200401-wss-wssecurity-utility-1.0.xsd">{created}</Created></UsernameToken></Security>'
            '</s:Header>')


def soap_set(brightness, contrast):
    return ('<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope">' + token() +
            '<s:Body><SetImagingSettings xmlns="http://www.onvif.org/ver20/imaging/wsdl">'
            '<VideoSourceToken>VideoSource_1</VideoSourceToken><ImagingSettings>'
            f'<Brightness xmlns="http://www.onvif.org/ver10/schema">{brightness}</Brightness>'
            f'<Contrast xmlns="http://www.onvif.org/ver10/schema">{contrast}</Contrast>'
            '</ImagingSettings></SetImagingSettings></s:Body></s:Envelope>')


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--requests", type=int, default=2000)
    parser.add_argument("--profile", default="dual")
    args = parser.parse_args()
    os.environ["SENSOR_SIM"] = args.sim
    os.environ["CALVETTA_ONVIF_PASSWORD"] = PASSWORD
    sim = Sim(profile=args.profile, extra=["--onvif-user", USER]).start()
    try:
        soap = http.client.HTTPConnection(sim.host, sim.port, timeout=30)
        plain = http.client.HTTPConnection(sim.host, sim.port, timeout=30)
        times = {"onvif": [], "json": []}
        for count in range(args.requests):
            brightness, contrast = 10 + count % 80, 90 - count % 80
            start = time.perf_counter()
            if count % 2 == 0:
                soap.request("POST", "/onvif/imaging_service", body=soap_set(brightness, contrast),
                             headers={"Content-Type": "application/soap+xml; charset=utf-8"})
                answer = soap.getresponse()
                body = answer.read()
                ok = answer.status == 200 and b"SetImagingSettingsResponse" in body
                times["onvif"].append(time.perf_counter() - start)
            else:
                plain.request("POST", "/api/channels/1/params", body=json.dumps([[34, brightness], [2353, contrast]]),
                              headers={"Content-Type": "application/json"})
                answer = json.loads(plain.getresponse().read())
                ok = answer.get("result") == 0
                times["json"].append(time.perf_counter() - start)
            if not ok:
                raise AssertionError(f"request {count} was not applied")
            last = (brightness, contrast)
        if sim.value(1, 34) != last[0] or sim.value(1, 2353) != last[1]:
            raise AssertionError("the last set is not in force")
        soap.close()
        plain.close()
        # The count comes with the shutdown: the stores still waiting are written then.
        sim.process.send_signal(signal.SIGTERM)
        line = wait_until(lambda: next((found for found in map(STORES.search, sim.sim_lines()) if found), None), 60,
                          "the store count at shutdown")
        stores = int(line.group(1))
    finally:
        sim.stop()
    sets = len(times["onvif"])
    print(f"\n{args.requests} sets of brightness and contrast on channel 1, ONVIF and JSON interleaved "
          f"(profile {args.profile}); the {sets} ONVIF sets wrote {stores} scheme stores.\n")
    print("| set of two keys | count | p50 (ms) | p99 (ms) | max (ms) |\n| --- | ---: | ---: | ---: | ---: |")
    for name, label in (("onvif", "SetImagingSettings (SOAP, UsernameToken)"), ("json", "POST /api/channels/1/params")):
        values = times[name]
        print(f"| {label} | {len(values)} | {percentile(values, 0.5):.2f} | {percentile(values, 0.99):.2f} | "
              f"{max(values) * 1000:.2f} |")
    sim.cleanup()
    if stores > 1 + sets // 50:
        raise AssertionError(f"the ONVIF sets were not coalesced: {stores}")


if __name__ == "__main__":
    main()
