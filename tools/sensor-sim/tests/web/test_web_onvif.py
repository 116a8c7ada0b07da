"""The ONVIF services as sensor-sim --serve mounts them: off without a user
and a password, refused from another site's page or above the body bound
with a SOAP fault, and the same controllers as the JSON API both ways."""

import base64
import datetime
import hashlib
import http.client
import os
import tempfile
import unittest

from simweb import Sim, SimTestCase, run_program

USER = "tester"
PASSWORD = "pw-" + base64.b16encode(os.urandom(6)).decode()
SOAP12 = "application/soap+xml; charset=utf-8"
BRIGHTNESS = 34


def envelope(operation, signed=True):
    header = ""
    if signed:
        nonce = os.urandom(16)
        created = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        digest = base64.b64encode(hashlib.sha1(nonce + created.encode() + PASSWORD.encode()).digest()).decode()
        header = ('<s:Header><Security xmlns="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-'
                  f'secext-1.0.xsd"><UsernameToken><Username>{USER}</Username><Password Type="http://docs.oasis-'
                  'open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest">'
                  f'{digest}</Password><Nonce>{base64.b64encode(nonce).decode()}</Nonce><Created xmlns="http://'
                  'docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd">'
                  f'{created}</Created></UsernameToken></Security></s:Header>')
    return f'<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope">{header}<s:Body>{operation}</s:Body></s:Envelope>'


DATE_AND_TIME = '<GetSystemDateAndTime xmlns="http://www.onvif.org/ver10/device/wsdl"/>'
SETTINGS = ('<GetImagingSettings xmlns="http://www.onvif.org/ver20/imaging/wsdl"><VideoSourceToken>VideoSource_1'
            '</VideoSourceToken></GetImagingSettings>')


def set_brightness(value):
    return ('<SetImagingSettings xmlns="http://www.onvif.org/ver20/imaging/wsdl"><VideoSourceToken>VideoSource_1'
            '</VideoSourceToken><ImagingSettings><Brightness xmlns="http://www.onvif.org/ver10/schema">'
            f'{value}</Brightness></ImagingSettings></SetImagingSettings>')


class Served(SimTestCase):
    PROFILE = "bullet"
    EXTRA = ("--onvif-user", USER)

    @classmethod
    def setUpClass(cls):
        os.environ["CALVETTA_ONVIF_PASSWORD"] = PASSWORD
        super().setUpClass()

    def soap(self, body, headers=None, path="/onvif/device_service"):
        return self.sim.request("POST", path, body, dict({"Content-Type": SOAP12}, **(headers or {})))

    def assertFault(self, reply, status, words):
        self.assertEqual(reply.status, status, reply)
        self.assertTrue(reply.headers.get("Content-Type", "").startswith("application/soap+xml"), reply.headers)
        self.assertIn(b"<env:Fault>", reply.body)
        self.assertIn(words.encode(), reply.body)

    def test_date_and_time_is_open(self):
        reply = self.soap(envelope(DATE_AND_TIME, signed=False))
        self.assertEqual(reply.status, 200, reply)
        self.assertIn(b"<tt:UTCDateTime>", reply.body)

    def test_another_sites_page_is_refused(self):
        reply = self.soap(envelope(set_brightness(71)), {"Origin": "http://attacker.invalid"},
                          "/onvif/imaging_service")
        self.assertFault(reply, 403, "ter:NotAuthorized")
        self.assertNotEqual(self.sim.value(1, BRIGHTNESS), 71)

    def test_bodies_above_the_bound_are_faults(self):
        padded = envelope(DATE_AND_TIME, signed=False).replace("<s:Body>", "<s:Body>" + " " * 40000)
        self.assertFault(self.soap(padded), 413, "32768 bytes")
        self.assertFault(self.soap(padded + " " * 30000), 413, "32768 bytes")
        connection = http.client.HTTPConnection(self.sim.host, self.sim.port, timeout=60)
        try:
            chunks = (b" " * 8192 if i else envelope(DATE_AND_TIME, signed=False).encode() for i in range(10))
            connection.request("POST", "/onvif/device_service", body=chunks, encode_chunked=True,
                               headers={"Content-Type": SOAP12})
            response = connection.getresponse()
            self.assertEqual(response.status, 413)
            self.assertIn(b"<env:Fault>", response.read())
        finally:
            connection.close()

    def test_changes_show_both_ways(self):
        self.assertEqual(self.soap(envelope(set_brightness(66)), path="/onvif/imaging_service").status, 200)
        self.assertEqual(self.sim.value(1, BRIGHTNESS), 66)
        self.sim.post("/api/channels/1/params", [[BRIGHTNESS, 57]])
        reply = self.soap(envelope(SETTINGS), path="/onvif/imaging_service")
        self.assertIn(b"<tt:Brightness>57</tt:Brightness>", reply.body)

    def test_other_methods_are_not_soap(self):
        self.assertEqual(self.sim.request("GET", "/onvif/device_service").status, 405)


class Login(unittest.TestCase):
    def run_sim(self, args, env):
        return run_program(*args, env=env, timeout=120)

    def test_a_user_without_a_password_is_a_usage_error(self):
        env = {k: v for k, v in os.environ.items() if k != "CALVETTA_ONVIF_PASSWORD"}
        result = self.run_sim(["--serve", "127.0.0.1:0", "--onvif-user", USER], env)
        self.assertEqual(result.returncode, 2, result)
        self.assertIn(b"CALVETTA_ONVIF_PASSWORD", result.stderr)

    def test_without_a_user_nothing_is_served(self):
        os.environ["CALVETTA_ONVIF_PASSWORD"] = PASSWORD
        sim = Sim("bullet").start()
        try:
            reply = sim.request("POST", "/onvif/device_service", envelope(DATE_AND_TIME, signed=False),
                                {"Content-Type": SOAP12})
            self.assertEqual(reply.status, 404, reply)
        finally:
            sim.stop()
            sim.cleanup()

    def test_password_from_a_file(self):
        with tempfile.NamedTemporaryFile("w", suffix=".pw", delete=False) as file:
            file.write(PASSWORD + "\n")
        os.environ.pop("CALVETTA_ONVIF_PASSWORD", None)
        sim = Sim("bullet", extra=["--onvif-user", USER, "--onvif-password-file", file.name]).start()
        try:
            reply = sim.request("POST", "/onvif/imaging_service", envelope(SETTINGS), {"Content-Type": SOAP12})
            self.assertEqual(reply.status, 200, reply)
        finally:
            sim.stop()
            sim.cleanup()
            os.unlink(file.name)


if __name__ == "__main__":
    unittest.main()
