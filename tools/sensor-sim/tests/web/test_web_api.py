"""The simulator's JSON API with a plain HTTP client: bad input gets a 4xx
with a JSON error and changes nothing; good input reaches the library and the
answer is what the library answered."""

import http.client
import json
import os
import unittest
import xml.etree.ElementTree as ElementTree

from simweb import Sim, SimTestCase, run_program, wait_until

BRIGHTNESS, SATURATION, SHARPNESS, CONTRAST = 34, 2337, 2321, 2353
DAY_FILE = "/mnt/mtd/code/config_file/sensor1_0.cfg"
MAX_BODY = 64 * 1024


# The requests BadInput expects refused, by method.
REFUSED_POSTS = [
    # (path, body, status, words in the error)
    ("/api/channels/1/params", "[[34,61],", 400, "malformed JSON"),
    ("/api/channels/1/params", "[[34,61],[2337]]", 400, "pair 2"),
    ("/api/channels/1/params", '[[34,61],["2337",5]]', 400, "pair 2"),
    ("/api/channels/1/params", "[[34,61.5]]", 400, "pair 1"),
    ("/api/channels/1/params", "[[34,true]]", 400, "pair 1"),
    ("/api/channels/1/params", "[[34,61],[2337,4294967296]]", 400, "32 bits"),
    ("/api/channels/1/params", '{"34": 61}', 400, "expected"),
    ("/api/channels/1/params", "[]", 400, "non-empty"),
    ("/api/channels/1/params", "(34,61)(2337,", 400, "malformed"),
    ("/api/channels/1/params", "(34,61)(2337,40)x", 400, "malformed"),
    ("/api/channels/1/params", "(34,61)(2337,4x0)", 400, "malformed number"),
    ("/api/channels/1/params", "(34,61)(2337,99999999999)", 400, "malformed number"),
    ("/api/channels/1/params", "", 400, "empty body"),
    ("/api/channels/1/params", "brightness=61", 400, "expected a parameter string"),
    ("/api/channels/1/params?save=maybe", "(34,61)", 400, "save"),
    ("/api/channels/9/params", "(34,61)", 404, "no channel 9"),
    ("/api/channels/0/params", "(34,61)", 404, "no channel 0"),
    ("/api/channels/one/params", "(34,61)", 400, "not a number"),
    ("/api/channels/1/scheme", '{"scheme": 9}', 400, "0 to 4"),
    ("/api/channels/2/scheme", '{"scheme": 3}', 400, "0 to 2"),
    ("/api/channels/1/scheme", '{"scheme": "1"}', 400, "integer"),
    ("/api/channels/1/scheme", '{"scheme": 1, "now": true}', 400, "unknown field"),
    ("/api/channels/1/scheme", '{"scheme":', 400, "malformed JSON"),
    ("/api/channels/1/scheme", "{}", 400, "required"),
    ("/api/channels/1/mode", '{"mode": 2}', 400, "0 to 1"),
    ("/api/channels/1/flush", "now", 400, "malformed JSON"),
    ("/api/channels/1/reset", "[1]", 400, "JSON object"),
    ("/api/daynight", '{"state": "dusk"}', 400, "state"),
    ("/api/daynight", '{"state": "night", "channel": 7}', 400, "channel"),
    ("/api/clock", '{"time": "25:00"}', 400, "HH:MM"),
    ("/api/clock", '{"time": 730}', 400, "HH:MM"),
    ("/api/fail", '{"channel": 1}', 400, "cmd"),
    ("/api/fail", '{"channel": 1, "cmd": 34, "opt": "sideways"}', 400, "opt"),
    ("/api/fail", '{"clear": false}', 400, "clear"),
    ("/api/channels/1/params", "[[34,1e999]]", 400, "number overflow"),
    ("/api/channels/1/scheme", '{"scheme": 1e999}', 400, "number overflow"),
    ("/api/fail", '{"channel": 1, "cmd": 1e999}', 400, "number overflow"),
    ("/api/clock", '{"time": 1e999}', 400, "number overflow"),
    ("/api/channels/1/params", "(34,61)", 403, "another site"),
]
REFUSED_GETS = [
    # (path, status, words in the error)
    ("/api/channels/3/style", 404, "no channel 3"),
    ("/api/channels/1/params", 400, "ids"),
    ("/api/channels/1/params?ids=34,2337", 400, "malformed id list"),
    ("/api/channels/1/params?ids=(34,x)", 400, "malformed number"),
    ("/api/channels/1/range/abc", 400, "decimal"),
    ("/api/ialog?since=-1", 400, "since"),
    ("/api/ialog?limit=999999", 400, "limit"),
    ("/api/nothing", 404, "no route"),
    ("/nothing.html", 404, "no route"),
    ("/api/channels/1/params/extra", 404, "no route"),
]


def sets(calls):
    return [call["call"] for call in calls if call["option"] == "set"]


class BadInput(SimTestCase):
    """Every refused request leaves the channels, the sensor and the files as they were."""

    def assertRefused(self, reply, status, words):
        self.assertEqual(reply.status, status, reply)
        self.assertTrue(reply.headers.get("Content-Type", "").startswith("application/json"), reply.headers)
        error = reply.json().get("error")
        self.assertIsInstance(error, str)
        self.assertIn(words, error)

    def assertNothingChanged(self, since, file_before):
        calls = self.sim.ia_calls(since)["calls"]
        self.assertEqual(sets(calls), [], "a refused request reached the IA library")
        self.assertEqual(self.sim.scheme_file(DAY_FILE), file_before)
        channels = self.sim.get("/api/channels")
        for channel in channels["channels"]:
            self.assertEqual((channel["scheme"], channel["mode"], channel["dayNight"]), (0, 1, "day"))
        self.assertFalse(channels["clock"]["fixed"])

    def test_refused_requests_change_nothing(self):
        cases = ([("POST", path, body, status, words) for path, body, status, words in REFUSED_POSTS] +
                 [("GET", path, None, status, words) for path, status, words in REFUSED_GETS])
        since = self.sim.latest_call()
        file_before = self.sim.scheme_file(DAY_FILE)
        for method, path, body, status, words in cases:
            headers = {"Origin": "http://elsewhere.example"} if status == 403 else {}
            with self.subTest(method=method, path=path, body=body):
                self.assertRefused(self.sim.request(method, path, body, headers), status, words)
        self.assertNothingChanged(since, file_before)

    def test_wrong_methods_name_the_allowed_ones(self):
        cases = [
            ("GET", "/api/channels/1/flush", "POST"),
            ("PUT", "/api/channels/1/params", "GET, POST"),
            ("DELETE", "/api/channels", "GET"),
            ("POST", "/api/keys", "GET"),
            ("PATCH", "/api/clock", "GET, POST"),
        ]
        for method, path, allowed in cases:
            with self.subTest(method=method, path=path):
                reply = self.sim.request(method, path, "{}" if method != "GET" else None)
                self.assertRefused(reply, 405, "method not allowed")
                self.assertEqual(reply.headers.get("Allow"), allowed)

    def test_body_above_64_kib_is_refused_whole(self):
        since = self.sim.latest_call()
        # Blanks pad a valid list: the limit, not the content, decides.
        fits = "[[34,62]]".ljust(MAX_BODY)
        self.assertEqual(self.sim.request("POST", "/api/channels/1/params", fits).status, 200)
        self.assertRefused(self.sim.request("POST", "/api/channels/1/params", "[[34,63]]".ljust(MAX_BODY + 1)),
                           413, "65536")
        # A body of unknown length, chunked, is counted as it comes.
        connection = http.client.HTTPConnection(self.sim.host, self.sim.port, timeout=60)
        try:
            chunks = (b" " * 8192 if i else b"[[34,64]]" for i in range(10))
            connection.request("POST", "/api/channels/1/params", body=chunks, encode_chunked=True,
                               headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            self.assertEqual(response.status, 413)
            response.read()
        finally:
            connection.close()
        self.assertEqual(sets(self.sim.ia_calls(since)["calls"]), ["34=62"])
        self.assertEqual(self.sim.value(1, BRIGHTNESS), 62)

    def test_post_without_length_has_no_body(self):
        # As curl -X POST sends it.
        connection = http.client.HTTPConnection(self.sim.host, self.sim.port, timeout=60)
        try:
            connection.putrequest("POST", "/api/channels/2/revert")
            connection.putheader("Content-Type", "application/json")
            connection.endheaders()
            response = connection.getresponse()
            self.assertEqual(response.status, 200)
            self.assertEqual(json.loads(response.read())["call"], "resetToLastParameters")
        finally:
            connection.close()


class Calls(SimTestCase):
    """Good input reaches the library; the answers are the library's."""

    def tearDown(self):
        self.sim.post("/api/fail", {"clear": True})

    def test_channels_describe_each_controller(self):
        answer = self.sim.get("/api/channels")
        self.assertEqual(answer["profile"]["name"], "dual")
        self.assertEqual([(c["id"], c["kind"], c["schemes"]) for c in answer["channels"]],
                         [(1, "visible", 4), (2, "thermal", 2)])
        self.assertEqual(answer["channels"][1]["file"], "/mnt/mtd/code/config_file/sensor-thermal0.cfg")
        self.assertEqual([c["storedSchemes"] for c in answer["channels"]], [True, True])

    def test_set_in_both_syntaxes_reaches_the_ia_library_in_order(self):
        for body, values in [("(34,57)(2337,41)", (57, 41)), ([[34, 58], [2337, 42]], (58, 42))]:
            with self.subTest(body=body):
                since = self.sim.latest_call()
                answer = self.sim.post("/api/channels/1/params", body)
                self.assertEqual((answer["result"], answer["ok"]), (0, True))
                self.assertEqual(answer["params"], [[BRIGHTNESS, values[0]], [SATURATION, values[1]]])
                self.assertEqual(sets(self.sim.ia_calls(since)["calls"]),
                                 [f"34={values[0]}", f"2337={values[1]}"])
                got = self.sim.get("/api/channels/1/params?ids=(2337,34)")
                self.assertEqual(got["params"], [[SATURATION, values[1]], [BRIGHTNESS, values[0]]])

    def test_set_without_saving_applies_and_keeps_the_scheme(self):
        kept = self.sim.value(1, SHARPNESS)
        since = self.sim.latest_call()
        answer = self.sim.post("/api/channels/1/params?save=0", [[SHARPNESS, kept + 7]])
        self.assertEqual(answer["result"], 0)
        self.assertEqual(sets(self.sim.ia_calls(since)["calls"]), [f"2321={kept + 7}"])
        self.assertEqual(self.sim.value(1, SHARPNESS), kept)

    def test_refused_key_ends_the_list_and_is_reported(self):
        before = {key: self.sim.value(1, key) for key in (BRIGHTNESS, SATURATION, SHARPNESS)}
        self.sim.post("/api/fail", {"channel": 1, "cmd": BRIGHTNESS, "opt": "set", "result": -1})
        since = self.sim.latest_call()
        answer = self.sim.post("/api/channels/1/params",
                               f"(2337,{before[SATURATION] + 1})(34,{before[BRIGHTNESS] + 1})"
                               f"(2321,{before[SHARPNESS] + 1})")
        self.assertEqual((answer["result"], answer["ok"], answer["refusedKey"]), (-34, False, 34))
        self.assertEqual(answer["params"], [[SATURATION, before[SATURATION] + 1], [BRIGHTNESS, before[BRIGHTNESS]],
                                            [SHARPNESS, before[SHARPNESS]]])
        calls = [call["call"] for call in self.sim.ia_calls(since)["calls"] if call["option"] == "set"]
        self.assertEqual(calls, [f"2337={before[SATURATION] + 1}", f"34={before[BRIGHTNESS] + 1}!-1"])

    def test_range_is_the_sensors(self):
        answer = self.sim.get("/api/channels/1/range/49")
        # data/profiles/dual/ia.profile: dynamic 49 5 1 2 ... 13
        self.assertEqual((answer["result"], answer["default"], answer["values"]), (True, 5, list(range(1, 14))))
        answer = self.sim.get("/api/channels/1/range/34")
        self.assertEqual((answer["result"], answer["values"]), (False, []))

    def test_flush_stores_and_revert_goes_back_to_the_file(self):
        self.sim.post("/api/channels/1/params", [[CONTRAST, 31]])
        answer = self.sim.post("/api/channels/1/flush")
        self.assertEqual((answer["result"], answer["written"]), (0, True))
        self.assertEqual(self.sim.scheme_file(DAY_FILE)[CONTRAST], 31)
        self.sim.post("/api/channels/1/params", [[CONTRAST, 77]])
        stored = dict(map(tuple, self.sim.get("/api/channels/1/stored")["records"]))
        self.assertEqual((stored[CONTRAST], self.sim.value(1, CONTRAST)), (31, 77))
        since = self.sim.latest_call()
        self.assertTrue(self.sim.post("/api/channels/1/revert")["ok"])
        self.assertEqual(self.sim.value(1, CONTRAST), 31)
        self.assertIn("2353=31", sets(self.sim.ia_calls(since)["calls"]))

    def test_factory_set_current_stores_nothing(self):
        self.assertEqual(self.sim.post("/api/channels/2/scheme", {"scheme": 2})["scheme"], 2)
        try:
            self.assertFalse(self.sim.get("/api/channels/2/stored")["storable"])
            answer = self.sim.post("/api/channels/2/flush")
            self.assertEqual((answer["result"], answer["written"]), (0, False))
        finally:
            self.assertEqual(self.sim.post("/api/channels/2/scheme", {"scheme": 0})["scheme"], 0)

    def test_clock_and_day_night_are_the_simulators(self):
        self.assertEqual(self.sim.post("/api/clock", {"time": "07:30"}), {"time": "07:30:00", "fixed": True})
        self.assertEqual(self.sim.get("/api/clock")["time"][:5], "07:30")
        self.assertFalse(self.sim.post("/api/clock", {"time": "real"})["fixed"])
        self.sim.post("/api/daynight", {"state": "night", "channel": 2})
        try:
            self.assertEqual([c["dayNight"] for c in self.sim.get("/api/channels")["channels"]], ["day", "night"])
        finally:
            self.sim.post("/api/daynight", {"state": "day"})

    def test_logs_page_by_number(self):
        self.sim.post("/api/channels/1/params", "(2321,11)(2321,12)(2321,13)")
        latest = self.sim.latest_call()
        page = self.sim.get(f"/api/ialog?since={latest - 3}&limit=2")
        self.assertEqual([call["seq"] for call in page["calls"]], [latest - 2, latest - 1])
        self.assertEqual(self.sim.get(f"/api/ialog?since={latest}")["calls"], [])
        self.sim.post("/api/channels/1/params", [[2384, 1]])  # mirror: the video module hears of it
        notes = wait_until(lambda: self.sim.get("/api/video")["notifications"], 10, "a video notification")
        self.assertIn({"channel": 1, "key": 2384, "value": 1}, [{k: n[k] for k in ("channel", "key", "value")}
                                                              for n in notes])

    def test_style_keys_and_route_list(self):
        reply = self.sim.request("GET", "/api/channels/2/style")
        self.assertTrue(reply.headers["Content-Type"].startswith("application/xml"))
        root = ElementTree.fromstring(reply.body)
        self.assertEqual(root.get("name"), "Style_Thermal")
        keys = {k["key"]: k["name"] for k in self.sim.get("/api/keys")["keys"]}
        self.assertEqual(keys[BRIGHTNESS], "KEY_BRIGHTNESS")
        paths = [route["path"] for route in self.sim.get("/api")["routes"]]
        self.assertIn("/api/channels/{N}/params", paths)


class CommandLine(unittest.TestCase):
    """--serve's own exit statuses, and the commands that run before it serves."""

    def run_sim(self, *arguments):
        return run_program(*arguments, text=True, timeout=60)

    def test_bad_addresses_are_refused_before_start(self):
        for address in ("65536", "127.0.0.1:", "::1:8080", "80x"):
            with self.subTest(address=address):
                result = self.run_sim("--profile", "bullet", "--serve", address)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("--serve", result.stderr)

    def test_a_port_in_use_is_an_exit_status_of_2(self):
        sim = Sim("bullet").start()
        try:
            result = self.run_sim("--profile", "bullet", "--serve", f"127.0.0.1:{sim.port}")
            self.assertEqual(result.returncode, 2, result.stdout)
            self.assertIn(f"cannot listen on 127.0.0.1:{sim.port}", result.stderr)
            self.assertEqual(sim.stop(), 0)
        finally:
            sim.cleanup()

    def test_commands_run_first_and_a_failed_one_ends_the_run(self):
        sim = Sim("bullet", extra=["-c", "set brightness 66; daynight night"]).start()
        try:
            self.assertEqual(sim.value(1, BRIGHTNESS), 66)
            self.assertEqual(sim.channel(1)["dayNight"], "night")
            self.assertEqual(sim.stop(), 0)
        finally:
            sim.cleanup()
        result = self.run_sim("--profile", "bullet", "--serve", "127.0.0.1:0", "-c", "expect get brightness 1")
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertNotIn("serving the sensor page", result.stdout)


class FactoryReset(unittest.TestCase):
    def test_reset_brings_the_factory_values_back(self):
        sim = Sim("bullet").start()
        try:
            sim.post("/api/channels/1/params", [[BRIGHTNESS, 81]])
            sim.post("/api/channels/1/flush")
            self.assertEqual(sim.scheme_file(DAY_FILE)[BRIGHTNESS], 81)
            answer = sim.post("/api/channels/1/reset")
            self.assertEqual((answer["ok"], answer["scheme"]), (True, 0))
            factory = int(ElementTree.fromstring(sim.request("GET", "/api/channels/1/style").body)
                          .find(".//*[@id='34']").get("value"))
            self.assertEqual(sim.value(1, BRIGHTNESS), factory)
            self.assertEqual(sim.scheme_file(DAY_FILE)[BRIGHTNESS], factory)
            self.assertEqual(sim.stop(), 0, sim.output())
        finally:
            sim.cleanup()


if __name__ == "__main__":
    unittest.main()
