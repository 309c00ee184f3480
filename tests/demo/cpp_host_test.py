#!/usr/bin/env python3
"""Plays files and cameras in the C++ host and reads the screen: cpp_host_test.py PelloraCppHost.exe

Needs what demo_screen_test.py needs, and xdotool.
"""

import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import demo_screen_test as demo
from live_wall_test import file_address, pane_of

demo.TITLE = "Pellora CPP host"
demo.BELOW_VIDEO = 28
SIZE = (642, 362 + demo.BELOW_VIDEO)


class CppHost(demo.Host):
    """The host in a folder of its own, where it leaves its captures."""

    def said(self):
        return os.pread(self.log.fileno(), 1 << 20, 0).decode(errors="replace")

    def wait_until(self, condition, what, seconds=60):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}: not in {seconds} s. It said: {self.said()}")
            time.sleep(0.1)

    def press(self, key):
        window = subprocess.run(["xdotool", "search", "--name", demo.TITLE], capture_output=True, text=True,
                                check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", window, "key", key], check=True)

    def press_until(self, key, condition, what):
        """A key may come before the window has the focus; pressing it again does no harm."""
        deadline = time.monotonic() + 60
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}: not with {key}. It said: {self.said()}")
            self.press(key)
            time.sleep(1)


class CppHostOnScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.clip = Path(cls.folder.name) / "known pictures.mp4"
        demo.make_clip(cls.clip)
        os.chdir(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        os.chdir("/")
        cls.folder.cleanup()

    def test_plays_a_file_captures_it_and_tells_its_end(self):
        with CppHost(SIZE, "Z:" + str(self.clip)) as host:
            host.screen_when(demo.selected_pane_plays)
            host.press_until("c", lambda: "Saved capture-1.jpg" in host.said(), "a capture")
            jpeg = (Path(self.folder.name) / "capture-1.jpg").read_bytes()
            self.assertTrue(jpeg.startswith(b"\xff\xd8") and jpeg.endswith(b"\xff\xd9"))
            host.press_until("r", lambda: "Drag a rectangle" in host.said(), "a rule")
            host.wait_until(lambda: "Pane 1: the end" in host.said(), "the file's end")
            host.press("q")
            self.assertEqual(host.process.wait(60), 0)

    def test_shows_files_and_cameras_and_says_why_one_is_not_there(self):
        with socket.socket() as nobody:
            nobody.bind(("127.0.0.1", 0))  # and nobody listens
            dead = f"rtsp://user:secret@127.0.0.1:{nobody.getsockname()[1]}/ch{{channel}}"
            with CppHost(SIZE, "Z:" + str(self.clip), file_address(self.clip), dead, "Z:/no such file.mp4") as host:
                def both_play(screen):
                    panes = [pane_of(screen, index) for index in (0, 1)]
                    return all(pane is not None and demo.shows_picture(screen, *pane) for pane in panes)

                host.screen_when(both_play)
                host.wait_until(lambda: "Pane 2: playing" in host.said(), "the camera's status")
                host.wait_until(lambda: "Pane 3: cannot be shown, " in host.said(), "the dead camera's reason")
                self.assertIn("Pane 4: the file cannot be played", host.said())
                self.assertRegex(host.said(), r"Pane 3: cannot be shown, device not reached")
                self.assertNotIn("secret", host.said())
                host.press_until("q", lambda: host.process.poll() is not None, "the end")
                self.assertEqual(host.process.wait(60), 0)

    def test_tells_how_it_is_used_when_nothing_is_given(self):
        run = subprocess.run([demo.ROOT / "tools" / "wine-run.sh", demo.PROGRAM], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("SOURCE...", run.stdout)


if __name__ == "__main__":
    demo.PROGRAM = str(Path(sys.argv.pop(1)).resolve())
    os.environ.setdefault("PELLORA_BIN", str(Path(demo.PROGRAM).parent))
    unittest.main(verbosity=2)
