#!/usr/bin/env python3
"""Runs PelloraDiscover against a simulated ONVIF device on loopback: discover_test.py PelloraDiscover.exe

Needs Wine; of a native build, nothing.
"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from urllib.parse import quote

ROOT = Path(__file__).resolve().parent.parent.parent
PROGRAM = None
sys.dont_write_bytecode = True  # the checkout holds sources only
sys.path.insert(0, str(ROOT / "tests" / "cameras"))
import onvif_device  # noqa: E402


def run(*arguments):
    """Exit code and everything that was said."""
    program = [str(ROOT / "tools" / "wine-run.sh"), PROGRAM] if PROGRAM.endswith(".exe") else [PROGRAM]
    environment = {name: value for name, value in os.environ.items() if name != "PELLORA_KEEP_OUTPUT"}
    # A file, since Wine's own services outlive the program and would hold a pipe open.
    with tempfile.TemporaryFile() as output:
        code = subprocess.run([*program, *arguments], stdout=output, stderr=subprocess.STDOUT, timeout=120,
                              env=environment, check=False).returncode
        output.seek(0)
        return code, output.read().decode().replace("\r\n", "\n")


class Discover(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.device = onvif_device.Device(8554, ["a/0", "b/0"], ["a/1"])
        cls.device.start()
        cls.where = f"127.0.0.1:{cls.device.port}"

    def address(self, password):
        return f"onvif://{onvif_device.USER}:{quote(password, safe='')}@{self.where}"

    def test_a_device_that_answers_is_listed_with_name_address_and_profiles(self):
        code, text = run("--at", f"127.0.0.1:{self.device.search_port}")
        self.assertEqual(code, 0, text)
        self.assertRegex(text, rf"onvif://{self.where} +Test device, Bench-9; profiles: Streaming, T\n")
        self.assertIn("1 ONVIF device answered", text)

    def test_nobody_is_an_answer_too(self):
        code, text = run("--at", "127.0.0.1:9")
        self.assertEqual((code, text), (0, "0 ONVIF devices answered within three seconds.\n"))

    def test_the_channels_of_a_named_device_are_listed_from_the_largest_picture(self):
        code, text = run(self.address(onvif_device.PASSWORD))
        self.assertEqual((code, text), (0, f"onvif://{self.where}\n  channel 1:\n    stream 0: 640 x 360, H264\n"
                                           "    stream 1: 320 x 180, H264\n  channel 2:\n    stream 0: 640 x 360, H264\n"
                                           "  channel 3: no stream\n"))

    def test_a_wrong_password_is_told_and_not_shown(self):
        code, text = run(self.address("wr0ng"))
        self.assertEqual((code, text), (1, f"onvif://{self.where}: name or password refused (error 6).\n"))

    def test_a_wrong_command_line_is_refused(self):
        for words in (["rtsp://a:secret@127.0.0.1/"], ["--at"], ["--at", "a:secret@127.0.0.1"], ["--nothing"]):
            with self.subTest(words):
                code, text = run(*words)
                self.assertEqual(code, 2)
                self.assertIn("not understood", text)
                self.assertNotIn("secret", text)
        code, text = run("--interface", "192.0.2.77")
        self.assertEqual(code, 1)
        self.assertIn("no such address of this machine", text)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    os.environ.setdefault("PELLORA_BIN", str(Path(PROGRAM).parent))
    unittest.main(verbosity=2)
