#!/usr/bin/env python3
"""Runs a wall of simulated and of dead cameras in the demo host, and reads the screen: live_wall_test.py PelloraDemo.exe

Needs what demo_screen_test.py needs, and xdotool.
"""

import os
import re
import secrets
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from urllib.parse import quote

import demo_screen_test as demo

SIZE = (642, 362 + demo.BELOW_VIDEO)
CAMERAS = 4
# The colour of a pane without a picture, and of the first rectangle among the demo host's rules; its left side lies at
# 430, from 100 to 260 thousandths.
BACKGROUND = (0, 0, 0)
RECT_COLOUR = (255, 255, 0)


def quarters_of(camera):
    """Each camera has the same colours, in an order of its own."""
    return demo.QUARTERS[camera:] + demo.QUARTERS[:camera]


def file_address(path):
    return "file:///Z:" + quote(str(path))


def pane_of(screen, index):
    """Left, top, width and height of a pane of the two by two grid, told from the selected one; None without it."""
    pane = demo.pane_in_ring(screen)
    if pane is None or pane[2] < 100 or pane[3] < 100:
        return None
    left, top, width, height = pane
    right, bottom = screen.width - left - width, screen.height - demo.BELOW_VIDEO - top - height
    # Cells differ by a pixel at most, and the nearer edges are as far from the window's for each of them.
    margin_x, margin_y = min(left, right), min(top, bottom)
    return (max(left, right) if index % 2 else margin_x, max(top, bottom) if index // 2 else margin_y, width, height)


def corners_show(screen, pane, quarters):
    """Seen in the corners, which are free of rules."""
    left, top, width, height = pane
    points = [(left + 16, top + 12), (left + width - 16, top + 12), (left + 16, top + height - 12),
              (left + width - 16, top + height - 12)]
    return all(demo.near(screen.at(*point), demo.rgb_of(quarter)) for point, quarter in zip(points, quarters))


def plays(screen, *indices):
    panes = [(pane_of(screen, index), quarters_of(index)) for index in indices]
    return all(pane is not None and corners_show(screen, pane, quarters) for pane, quarters in panes)


def is_empty(screen, index):
    pane = pane_of(screen, index)
    if pane is None:
        return False
    left, top, width, height = pane
    return all(screen.at(left + x, top + y) == BACKGROUND for x in range(4, width - 4, 3)
               for y in range(4, height - 4, 3))


def has_rules(screen, index):
    pane = pane_of(screen, index)
    left, top, width, height = pane
    return RECT_COLOUR in [screen.at(left + width * 430 // 1000 + i, top + height * 180 // 1000) for i in range(-2, 3)]


def read_log():
    """All of the library's log, which lies beside it and goes on from run to run."""
    return "".join(path.read_text(errors="replace") for path in Path(demo.PROGRAM).parent.glob("addon.log*")
                   if "log4cxx" not in path.name)


class Wall(demo.Host):
    """The demo host with live panes."""

    def __init__(self, *arguments):
        super().__init__(SIZE, *arguments)

    def console(self):
        # The program shares the file's position: read without moving it.
        return os.pread(self.log.fileno(), 1 << 20, 0).decode(errors="replace")

    def states(self, pane):
        """What the host has said of a pane, which it counts from 1. The library's threads print to the same console."""
        return re.findall(f"Pane {pane + 1}: ([^.]*)\\.", self.console())

    def wait_for(self, condition, what, seconds=40):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"not within {seconds} s: {what}; the console: {self.console()}")
            time.sleep(0.05)

    def focus(self):
        self.window = subprocess.run(["xdotool", "search", "--name", demo.TITLE], capture_output=True, text=True,
                                     check=True).stdout.split()[-1]
        subprocess.run(["xdotool", "windowfocus", self.window], check=True)

    def key(self, name):
        subprocess.run(["xdotool", "key", name], check=True)

    def select(self, screen, index):
        left, top, width, height = pane_of(screen, index)
        before = screen.ring()
        subprocess.run(["xdotool", "mousemove", str(screen.left + left + width // 2),
                        str(screen.top + top + height // 4), "click", "1"], check=True)
        return self.screen_when(lambda s: s.ring() not in (None, before), 20)


class LiveWall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        # A name that an address cannot hold as it is.
        cls.clips = [Path(cls.folder.name) / f"camera 100% #{i}.mp4" for i in range(CAMERAS)]
        for i, clip in enumerate(cls.clips):
            demo.make_clip(clip, quarters_of(i))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def moves(self, wall, screen, index, seconds=20):
        """The first screenshot in which the pane's black bar is elsewhere."""
        def place(seen):
            pane = pane_of(seen, index)
            return demo.bar_position(seen, (pane[0] + 2, pane[1], pane[2] - 4, pane[3])) if pane is not None else None

        return wall.screen_when(lambda s: place(s) not in (None, place(screen)), seconds)

    def test_four_cameras_play_and_one_stops_and_starts_again_by_key(self):
        with Wall("--cameras", CAMERAS, *(f"Z:{clip}" for clip in self.clips)) as wall:
            screen = wall.screen_when(lambda s: plays(s, *range(CAMERAS)))
            for index in range(CAMERAS):
                with self.subTest(pane=index):
                    self.moves(wall, screen, index)
                    self.assertEqual(wall.states(index), ["starting", "playing"])

            wall.focus()
            wall.select(screen, 2)
            wall.key("s")
            screen = wall.screen_when(lambda s: is_empty(s, 2) and plays(s, 0, 1, 3), 20)
            self.assertEqual(wall.states(2), ["starting", "playing", "stopped"])
            # The others go on, and this one stays as it is.
            for index in (0, 1, 3):
                screen = self.moves(wall, screen, index)
                self.assertTrue(is_empty(screen, 2))

            wall.key("s")
            screen = wall.screen_when(lambda s: plays(s, *range(CAMERAS)), 20)
            self.moves(wall, screen, 2)
            self.assertEqual(wall.states(2), ["starting", "playing", "stopped", "starting", "playing"])
            for index in (0, 1, 3):
                self.assertEqual(wall.states(index), ["starting", "playing"])

    def test_the_wall_goes_on_around_a_dead_camera_whose_address_is_never_shown(self):
        password = secrets.token_hex(8)
        with socket.socket() as nobody:
            nobody.bind(("127.0.0.1", 0))  # and does not listen
            dead = f"rtsp://admin:{password}@127.0.0.1:{nobody.getsockname()[1]}/ch{{channel}}"
            errors = read_log().count("SELVIK_DCM_StartPreview error")
            sources = [file_address(self.clips[0]), dead, file_address(self.clips[2]), file_address(self.clips[3])]
            with Wall("--rules", *sources) as wall:
                wall.wait_for(lambda: len(wall.states(1)) > 1, "the dead camera's end")
                screen = wall.screen_when(lambda s: plays(s, 0, 2, 3) and all(has_rules(s, i) for i in (0, 2, 3)))
                self.assertTrue(is_empty(screen, 1))
                self.moves(wall, screen, 3)
                self.assertEqual(wall.states(0), ["starting", "playing"])
                self.assertEqual(wall.states(1)[0], "starting")
                self.assertRegex(wall.states(1)[1], "^failed; ")
                self.assertEqual(len(wall.states(1)), 2)
                reason = "The camera of pane 2 cannot be shown: device not reached."
                wall.wait_for(lambda: reason in wall.console(), "the reason")
                # It can be tried again.
                wall.focus()
                wall.select(screen, 1)
                wall.key("s")
                wall.wait_for(lambda: len(wall.states(1)) == 4, "the second end")
                self.assertRegex(wall.states(1)[3], "^failed; ")
                wall.wait_for(lambda: wall.console().count(reason) == 2, "the reason again")
                name = subprocess.run(["xdotool", "getwindowname", wall.window], capture_output=True, text=True,
                                      check=True).stdout
                log = read_log()
                self.assertEqual(log.count("SELVIK_DCM_StartPreview error") - errors, 2)
                for where, text in (("console", wall.console()), ("title", name), ("log", log)):
                    self.assertFalse(password in text, where)

    def test_the_host_ends_at_once_while_starts_wait_for_their_answer(self):
        # A start waits for its answer for nearly five seconds, and two at a time would take ten. The quickest of three
        # ends, since a busy machine may take seconds of its own.
        took = self.end_while_starts_wait()
        for _ in range(2):
            if took >= 3.5:
                took = min(took, self.end_while_starts_wait())
        self.assertLess(took, 3.5)

    def end_while_starts_wait(self):
        """The seconds that it takes."""
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen(16)
            silent.settimeout(40)
            address = f"rtsp://127.0.0.1:{silent.getsockname()[1]}/"
            with Wall(*[address] * CAMERAS) as wall:
                with silent.accept()[0]:
                    wall.focus()
                    # One that is stopped meanwhile still waits.
                    wall.key("s")
                    wall.wait_for(lambda: wall.states(0) == ["starting", "stopped"], "the stop")
                    began = time.monotonic()
                    wall.key("q")
                    self.assertEqual(wall.process.wait(60), 0)
                    return time.monotonic() - began

    def check_refusal(self, program, rows):
        """Each row: the arguments, and a part of what is said about them."""
        for arguments, message in rows:
            with self.subTest(message), tempfile.TemporaryFile() as output:
                code = subprocess.run([*program, *arguments], stdout=output, stderr=subprocess.STDOUT,
                                      timeout=60).returncode
                output.seek(0)
                text = output.read().decode(errors="replace")
                self.assertEqual(code, 2, text)
                self.assertIn(message, text)
                self.assertNotIn("secret", text)

    def test_the_host_refuses_a_wrong_command_line_and_keeps_passwords_to_itself(self):
        clip = f"Z:{self.clips[0]}"
        self.check_refusal([demo.ROOT / "tools" / "wine-run.sh", demo.PROGRAM], [
            (["--cameras", "0", clip], "--cameras is not understood"),
            (["--cameras", "10", clip], "--cameras is not understood"),
            (["--cameras", "2"], "--cameras needs files"),
            (["--cameras", "2", "rtsp://a:secret@127.0.0.1/"], "an address is one already"),
            (["--channels", "0", "onvif://a:secret@127.0.0.1/"], "--channels is not understood"),
            (["--stream", "3", "onvif://a:secret@127.0.0.1/"], "--stream is not understood"),
            (["rtps://a:secret@127.0.0.1/"], "is no file, and no address"),
            (["--url=rtsp://a:secret@127.0.0.1/"], "is not understood")])

    def test_the_script_refuses_a_wrong_command_line_and_keeps_passwords_to_itself(self):
        self.check_refusal([demo.ROOT / "demo.sh"], [
            (["--cameras", "0"], "--cameras needs a number"),
            (["--cameras"], "--cameras needs a number"),
            (["--cameras", "2", "rtsp://a:secret@127.0.0.1/"], "an address is one already"),
            (["--discover", "--once", "onvif://a:secret@127.0.0.1/"], "--discover takes no other option"),
            (["--channels"], "--channels needs a value"),
            (["rtps://a:secret@127.0.0.1/"], "not printed"),
            (["--nothing"], "no option")])


if __name__ == "__main__":
    demo.PROGRAM = sys.argv.pop(1)
    os.environ.setdefault("PELLORA_BIN", str(Path(demo.PROGRAM).parent))
    unittest.main(verbosity=2)
