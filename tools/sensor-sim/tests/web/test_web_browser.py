"""The sensor page in a real browser: headless Chromium driven by Selenium
against sensor-sim --serve. The page must be the channel's dynamic style,
its controls must reach the IA library, the scheme and the file, and the
library's refusals must show beside the control.

Settings from the environment, besides simweb's:
  CHROMIUM, CHROMEDRIVER  the browser and its driver (default: found on PATH)
  SENSOR_SIM_DATA         the data directory (profiles and their ia.profile)
  SIM_WEB_SCREENSHOT      where the screenshot of the page goes
"""

import http.server
import os
import shutil
import socket
import socketserver
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ElementTree

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from simweb import Sim

WAIT = 30  # seconds; the sensor thread switches about once a second, a sanitizer build is slow
BRIGHTNESS, CONTRAST, SATURATION, SCHEME_MODE = 34, 2353, 2337, 8000
DAY_FILE = "/mnt/mtd/code/config_file/sensor1_0.cfg"


def start_browser(profile_dir, extra=()):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("CHROMIUM") or shutil.which("chromium")
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile_dir}", "--window-size=1400,1050", *extra):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver")
    return webdriver.Chrome(service=Service(executable_path=driver), options=options)


def sensor_items(profile, ia_channel):
    """The dynamic commands of a profile's simulated sensor: {cmd: [allowed values]}."""
    path = os.path.join(os.environ["SENSOR_SIM_DATA"], "profiles", profile, "ia.profile")
    items, channel = {}, 0
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            words = line.split("#")[0].split()
            if words[:1] == ["channel"]:
                channel = int(words[1])
            elif words[:1] == ["dynamic"] and channel == ia_channel:
                items[int(words[1])] = [int(w) for w in words[3:]]
    return items


# What the page shows, read in one go: tab names, and per panel its controls.
PAGE_SHAPE = """
const labelOf = (control) => (document.querySelector(`label[for="${control.id}"]`) || {}).textContent;
return {
  tabs: Array.from(document.querySelectorAll("#tabs [role=tab]")).map((tab) => tab.textContent),
  panels: Array.from(document.querySelectorAll("#panels [role=tabpanel]")).map((panel) => ({
    tab: panel.dataset.tab,
    controls: Array.from(panel.querySelectorAll("[data-key]")).map((control) => ({
      key: control.dataset.key, tag: control.tagName.toLowerCase(), type: control.getAttribute("type"),
      role: control.getAttribute("role"), min: control.getAttribute("min"), max: control.getAttribute("max"),
      off: control.dataset.off, on: control.dataset.on, label: labelOf(control),
      options: Array.from(control.querySelectorAll("option:not(.foreign)")).map((option) => option.value),
    })),
  })),
};
"""


def style_tabs(text):
    """[(tab key, tab name, [parameter elements])] of a style text."""
    root = ElementTree.fromstring(text)
    return [(tab.get("key"), tab.get("name") or tab.get("key"), [p for p in tab if p.get("id") is not None])
            for tab in root]


class BrowserTest(unittest.TestCase):
    """One browser for the tests of a class; the page must log no error."""
    sim = None

    @classmethod
    def setUpClass(cls):
        cls.profile_dir = tempfile.mkdtemp(prefix="sensor-sim-chromium-")
        cls.driver = start_browser(cls.profile_dir)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile_dir, ignore_errors=True)

    def tearDown(self):
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [], "the page logged errors")

    # ---- helpers ----

    def wait(self, condition, what, seconds=WAIT):
        return WebDriverWait(self.driver, seconds).until(lambda driver: condition(), message=what)

    def open_page(self, channel=1, sim=None):
        self.driver.get(f"{(sim or self.sim).url}#channel={channel}")
        self.driver.refresh()  # the hash alone does not load the page again
        # Drawn, and the values read: every row has a state.
        self.wait(lambda: self.driver.find_elements(By.CSS_SELECTOR, ".control[data-state]"), "the page's values")
        self.wait(lambda: self.css("#connection").get_attribute("data-state") == "live", "the first poll")

    def css(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def show_tab(self, key):
        self.css(f"#tabs [data-tab='{key}']").click()

    def control(self, key):
        return self.css(f"[data-key='{key}']")

    def row(self, key):
        return self.css(f".control[data-param='{key}']")

    def shown_value(self, key):
        return int(self.control(key).get_property("value"))

    def type_into(self, field, text):
        """Replaces a field's text as a user does, then Enter: one change."""
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(text, Keys.ENTER)

    def logged(self, call):
        return self.driver.find_elements(By.CSS_SELECTOR, f"#ialog li[data-call='{call}']")

    def unsaved_count(self):
        return int(self.css("#flush").get_attribute("data-unsaved"))

    def check_page(self, sim, channel):
        """The tabs and controls the browser shows are the style's, element by element."""
        self.open_page(channel, sim)
        tabs = style_tabs(sim.request("GET", f"/api/channels/{channel}/style").body)
        shape = self.driver.execute_script(PAGE_SHAPE)
        self.assertEqual(shape["tabs"], [name for _, name, _ in tabs])
        self.assertEqual([panel["tab"] for panel in shape["panels"]], [key for key, _, _ in tabs])
        for (key, _, params), panel in zip(tabs, shape["panels"]):
            shown = [p for p in params if p.get("type") != "hidden"]
            self.assertEqual([c["key"] for c in panel["controls"]], [p.get("id") for p in shown], f"tab {key}")
            for param, control in zip(shown, panel["controls"]):
                self.check_control(param, control)
        hidden = {p.get("id") for _, _, params in tabs for p in params if p.get("type") == "hidden"}
        self.assertFalse(hidden & {c["key"] for panel in shape["panels"] for c in panel["controls"]})

    def check_control(self, param, control):
        key = param.get("id")
        self.assertEqual(control["label"], param.get("name"), f"label of key {key}")
        indices = [item.get("index") for item in param if item.get("index") is not None]
        if len(indices) == 2:
            self.assertEqual((control["role"], control["off"], control["on"]), ("switch", indices[0], indices[1]))
        elif indices:
            self.assertEqual((control["tag"], control["options"]), ("select", indices), f"options of key {key}")
        elif param.get("type") == "slider":
            self.assertEqual((control["type"], control["min"], control["max"]),
                             ("range", param.get("min"), param.get("max")), f"range of key {key}")
        elif param.get("type") == "button":
            self.assertEqual(control["tag"], "button")
        else:
            self.assertEqual(control["type"], "number", f"field of key {key}")


class SensorPage(BrowserTest):
    """The dual profile's page, worked as a user works it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.sim = Sim("dual").start()
        except Exception:
            super().tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
            assert cls.sim.stop() == 0, cls.sim.output()
        finally:
            cls.sim.cleanup()

    def tearDown(self):
        self.sim.post("/api/fail", {"clear": True})
        super().tearDown()

    def test_brightness_reaches_the_ia_library_the_scheme_and_after_a_flush_the_next_start(self):
        self.open_page()
        self.show_tab("image")
        start = self.sim.value(1, BRIGHTNESS)
        wanted = start + 3
        for _ in range(3):
            self.control(BRIGHTNESS).send_keys(Keys.ARROW_RIGHT)
        self.wait(lambda: self.logged(f"34={wanted}"), "the set in the page's IA log")
        self.wait(lambda: self.sim.value(1, BRIGHTNESS) == wanted, "getParameters answering the new value")
        self.wait(lambda: self.row(BRIGHTNESS).get_attribute("data-state") == "unsaved", "brightness marked unsaved")
        self.assertIn(f"stored {start}", self.row(BRIGHTNESS).text)
        self.assertEqual(self.unsaved_count(), 1)
        self.assertIn("1 unsaved", self.css("#flush").text)
        self.assertNotEqual(self.sim.scheme_file(DAY_FILE)[BRIGHTNESS], wanted)

        self.css("#flush").click()
        self.wait(lambda: self.row(BRIGHTNESS).get_attribute("data-state") == "stored", "brightness stored")
        self.assertEqual(self.unsaved_count(), 0)
        self.assertEqual(self.sim.scheme_file(DAY_FILE)[BRIGHTNESS], wanted)

        self.driver.get("about:blank")  # the page would poll a server that is gone
        self.assertEqual(self.sim.stop(), 0, self.sim.output())
        self.sim.start()
        self.open_page()
        self.show_tab("image")
        self.assertEqual(self.shown_value(BRIGHTNESS), wanted)
        self.assertEqual(self.row(BRIGHTNESS).get_attribute("data-state"), "stored")
        self.assertEqual(self.sim.value(1, BRIGHTNESS), wanted)

    def test_day_night_flip_switches_the_scheme_shown(self):
        self.open_page()
        Select(self.control(SCHEME_MODE)).select_by_value("2")
        self.wait(lambda: self.css("#scheme-rule").text == "DayNight", "the day/night rule")
        self.assertEqual(self.css("#scheme-current").get_attribute("data-scheme"), "0")
        try:
            self.css("#daynight-toggle").click()
            self.wait(lambda: self.css("#scheme-current").get_attribute("data-scheme") == "1", "the night scheme")
            self.assertIn("night", self.css("#scheme-current").text)
            self.assertEqual(self.css("#daynight-state").text, "night")
            self.css("#daynight-toggle").click()
            self.wait(lambda: self.css("#scheme-current").get_attribute("data-scheme") == "0", "the day scheme")
        finally:
            self.sim.post("/api/daynight", {"state": "day"})
            self.sim.post("/api/channels/1/params", [[SCHEME_MODE, 0]])

    def test_factory_reset_asks_first(self):
        self.open_page()
        self.show_tab("image")
        changed = self.sim.value(1, CONTRAST) + 5
        self.sim.post("/api/channels/1/params", [[CONTRAST, changed]])
        self.wait(lambda: self.row(CONTRAST).get_attribute("data-state") == "unsaved", "contrast marked unsaved")
        self.css("#reset").click()
        self.assertTrue(self.css("#reset-confirm").is_displayed())
        self.css("#reset-no").click()
        self.assertFalse(self.css("#reset-confirm").is_displayed())
        self.assertEqual(self.sim.value(1, CONTRAST), changed)

        self.css("#reset").click()
        self.css("#reset-yes").click()
        self.wait(lambda: "resetParameters → true" in self.css("#live-answer").text, "the reset's answer")
        self.wait(lambda: self.row(CONTRAST).get_attribute("data-state") == "stored", "contrast stored again")
        self.assertNotEqual(self.shown_value(CONTRAST), changed)
        self.assertEqual(self.shown_value(CONTRAST), self.sim.value(1, CONTRAST))

    def test_injected_ia_failure_shows_beside_the_control(self):
        self.open_page()
        self.show_tab("image")
        self.control(CONTRAST).send_keys(Keys.ARROW_LEFT)
        self.wait(lambda: self.row(CONTRAST).get_attribute("data-state") == "unsaved", "contrast marked unsaved")
        before = self.sim.value(1, SATURATION)
        self.sim.post("/api/fail", {"channel": 1, "cmd": SATURATION, "opt": "set", "result": -1})
        self.control(SATURATION).send_keys(Keys.ARROW_LEFT)
        error = self.css(f"[data-error-for='{SATURATION}']")
        self.wait(error.is_displayed, "the error beside saturation")
        self.assertIn(f"answered -{SATURATION}", error.text)
        self.wait(lambda: self.logged(f"2337={before - 1}!-1"), "the refused call in the page's IA log")
        self.assertIn("failed", self.logged(f"2337={before - 1}!-1")[0].get_attribute("class"))
        self.assertEqual(self.sim.value(1, SATURATION), before)
        self.wait(lambda: self.shown_value(SATURATION) == before, "saturation back at the value in force")
        self.assertFalse(self.css(f"[data-error-for='{CONTRAST}']").is_displayed())
        shot = os.environ.get("SIM_WEB_SCREENSHOT")
        if shot:
            self.assertTrue(self.driver.save_screenshot(shot))

        self.sim.post("/api/fail", {"clear": True})
        self.control(SATURATION).send_keys(Keys.ARROW_LEFT)
        self.wait(lambda: not error.is_displayed(), "the error gone after a set that succeeds")
        self.wait(lambda: self.sim.value(1, SATURATION) == before - 1, "the set applied")

    def test_value_outside_the_styles_range_is_not_sent(self):
        self.open_page()
        start_hour = 8001  # a spin field, 0 to 23 in the style
        before = self.sim.value(1, start_hour)
        since = self.sim.latest_call()
        field = self.control(start_hour)
        self.type_into(field, "30")
        error = self.css(f"[data-error-for='{start_hour}']")
        self.wait(error.is_displayed, "the refusal beside the field")
        self.assertIn("0 to 23", error.text)
        self.wait(lambda: self.shown_value(start_hour) == before, "the field back at the value in force")
        self.type_into(field, str((before + 1) % 24))
        self.wait(lambda: self.sim.value(1, start_hour) == (before + 1) % 24, "a value in range applied")
        self.assertFalse(error.is_displayed())
        calls = [c["call"] for c in self.sim.ia_calls(since)["calls"] if c["cmd"] == start_hour]
        self.assertEqual(calls, [], "the scheme keys never reach the IA library")
        self.sim.post("/api/channels/1/params", [[start_hour, before]])

    def test_page_is_the_channels_dynamic_style(self):
        for channel, kind in ((1, "visible"), (2, "thermal")):
            with self.subTest(channel=channel):
                self.check_page(self.sim, channel)
                self.check_pruned_for_the_sensor(channel)
                self.assertIn(kind, self.css(f"#channels [data-channel='{channel}']").text)

    def check_pruned_for_the_sensor(self, channel):
        """Against the merged style, before the sensor pruned it: what the sensor lacks is not on the page."""
        merged = {p.get("id"): p for _, _, params in style_tabs(self.sim.merged_style(channel)) for p in params}
        on_page = {e.get_attribute("data-key")
                   for e in self.driver.find_elements(By.CSS_SELECTOR, "#panels [data-key]")}
        dropped = [key for key, p in merged.items() if p.get("type") != "hidden" and key not in on_page]
        if channel == 1:
            # Lens correction (2048, 2064) is offered by the family, switched off for this module.
            self.assertEqual(sorted(dropped), ["2048", "2064"])
        pruned = 0
        for cmd, allowed in sensor_items("dual", channel - 1).items():
            param = merged.get(str(cmd))
            if param is None or param.get("type") == "hidden":
                continue
            indices = [int(i.get("index")) for i in param if i.get("index") is not None]
            if len(indices) < 3 or int(param.get("value", "0")) >= 200:
                continue
            control = self.control(cmd)
            if control.get_attribute("role") == "switch":
                options = [int(control.get_attribute("data-off")), int(control.get_attribute("data-on"))]
            else:
                options = [int(o.get_attribute("value")) for o in
                           control.find_elements(By.CSS_SELECTOR, "option:not(.foreign)")]
            self.assertEqual(options, [i for i in indices if i in allowed], f"options of key {cmd}")
            pruned += len(options) < len(indices)
        self.assertGreater(pruned, 0, "no option list was pruned by the sensor")


# A page of another site, served first under a name that is later made to
# lead to the simulator's address and port (a rebinding of DNS): its script
# then asks the simulator as its own origin.
REBINDING_PAGE = b"""<!DOCTYPE html><html><body><script>
window.attack = async () => {
  const set = await fetch("/api/channels/1/params", {method: "POST", body: "[[34,99]]",
                                                     headers: {"Content-Type": "application/json"}});
  const read = await fetch("/api/channels");
  document.body.dataset.result = `${set.status} ${read.status}`;
};
</script></body></html>"""


class AttackerPage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(REBINDING_PAGE)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(REBINDING_PAGE)

    def log_message(self, *arguments):
        pass


class AttackerServer(socketserver.ThreadingTCPServer):
    """Serves the page; when it stops, no connection of the browser to it stays open."""
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), AttackerPage)
        self.accepted = []

    def get_request(self):
        connection, address = super().get_request()
        self.accepted.append(connection)
        return connection, address

    def stop(self):
        self.shutdown()
        self.server_close()
        for connection in self.accepted:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class HostilePages(BrowserTest):
    """Pages of other sites, and device texts that try to be pages."""

    @classmethod
    def setUpClass(cls):
        cls.profile_dir = tempfile.mkdtemp(prefix="sensor-sim-chromium-")
        cls.driver = start_browser(cls.profile_dir, ["--host-resolver-rules=MAP evil.example 127.0.0.1"])

    def test_a_rebound_name_gets_nothing_from_the_simulator(self):
        attacker = AttackerServer()
        port = attacker.server_address[1]
        threading.Thread(target=attacker.serve_forever, daemon=True).start()
        try:
            self.driver.get(f"http://evil.example:{port}/")
            self.wait(lambda: self.driver.execute_script("return typeof window.attack") == "function", "the page")
        finally:
            attacker.stop()
        # The name now leads to the simulator, on the same port.
        sim = Sim("bullet", address=f"127.0.0.1:{port}")
        try:
            sim.start()
            before = sim.value(1, BRIGHTNESS)
            self.driver.execute_script("window.attack()")
            self.wait(lambda: self.driver.execute_script("return document.body.dataset.result"), "the attack")
            self.assertEqual(self.driver.execute_script("return document.body.dataset.result"), "421 421")
            refused = [entry["message"] for entry in self.driver.get_log("browser")]
            self.assertEqual(len(refused), 2, refused)
            self.assertTrue(all("421" in message for message in refused), refused)
            self.assertEqual(sim.value(1, BRIGHTNESS), before)
            self.assertEqual(sim.stop(), 0, sim.output())
        finally:
            sim.cleanup()

    def test_a_style_with_script_and_odd_tab_keys_is_only_data(self):
        data = tempfile.mkdtemp(prefix="sensor-sim-data-")
        shutil.copytree(os.environ["SENSOR_SIM_DATA"], data, dirs_exist_ok=True)
        style_path = os.path.join(data, "style", "Style.xml")
        with open(style_path, encoding="utf-8") as stream:
            style = stream.read()
        # An XHTML script in the style, and a tab key that breaks out of a selector.
        style = style.replace('<tab key="image" name="Image">',
                              '<tab key="image&quot;]" name="Image"><h:script xmlns:h="http://www.w3.org/1999/xhtml">'
                              'document.title = "ran";</h:script>', 1)
        self.assertIn("h:script", style)
        with open(style_path, "w", encoding="utf-8") as stream:
            stream.write(style)
        self.sim = Sim("bullet", extra=["--data", data]).start()
        try:
            self.driver.get(f"{self.sim.url}api/channels/1/style")
            self.assertNotEqual(self.driver.title, "ran")
            blocked = [entry["message"] for entry in self.driver.get_log("browser")]
            self.assertTrue(any("Blocked script execution" in message for message in blocked), blocked)
            self.open_page()
            for tab in self.driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]"):
                if tab.get_attribute("data-tab") == 'image"]':
                    tab.click()
            for _ in range(2):
                self.control(BRIGHTNESS).send_keys(Keys.ARROW_RIGHT)
            self.wait(lambda: self.unsaved_count() == 1, "the flush count")
            unsaved = {tab.get_attribute("data-tab"): tab.get_attribute("data-unsaved")
                       for tab in self.driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")}
            self.assertEqual(unsaved['image"]'], "1")
            # The IA log names the key; the bar names the rule as the Scheme tab does.
            self.wait(lambda: any("KEY_BRIGHTNESS" in item.text for item in
                                  self.driver.find_elements(By.CSS_SELECTOR, "#ialog li")), "the key's name")
            self.assertEqual((self.css("#scheme-rule-name").text, self.css("#scheme-rule").text),
                             ("SchemeMode", "Common"))
            shot = os.environ.get("SIM_WEB_SCREENSHOT")
            if shot:
                self.assertTrue(self.driver.save_screenshot(shot.replace(".png", "-hostile.png")))
            self.assertEqual(self.sim.stop(), 0, self.sim.output())
        finally:
            self.sim.cleanup()
            shutil.rmtree(data, ignore_errors=True)


class EveryProfile(BrowserTest):
    """Every other profile's pages, drawn from their styles."""

    def test_each_channel_is_its_dynamic_style(self):
        for profile in ("bullet", "dome", "lpr", "fisheye"):
            with self.subTest(profile=profile):
                sim = Sim(profile).start()
                try:
                    for channel in range(1, len(sim.get("/api/channels")["channels"]) + 1):
                        self.check_page(sim, channel)
                    self.driver.get("about:blank")
                    self.assertEqual(sim.stop(), 0, sim.output())
                finally:
                    sim.cleanup()


if __name__ == "__main__":
    unittest.main()
