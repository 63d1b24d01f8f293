#!/usr/bin/env python3
"""The real Tessaly binary in an X server, with SDL's "disk" audio driver writing what it plays
to a file: a key pressed with the mouse sounds at its pitch, the computer key "K" plays middle C,
and a screenshot of the window shows the keyboard. A note held through a resize sounds on without
a gap while no sample file is opened again; after the window was hidden, the output reopens once
and a key struck at once sounds; after the idle stop (its period shortened for the test) the first
key is in the output within two buffers and a millisecond of the output reopening. A take recorded
from the side menu with the computer keys (C, E and G), stopped with the record indicator and named
"Chord" is a file midicsv reads, comes first on the Recordings page, and its row plays C, E and G
in order at the times they were played.

The driver writes the file anew each time the output opens, so each close of it (inotify's
IN_CLOSE_WRITE) is one stop or reopen of the output.

    end_to_end_test.py TESSALY_BINARY     (needs DISPLAY, xdotool, ffmpeg and midicsv)
"""
import array
import ctypes
import ctypes.util
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SAMPLE_RATE = 44100
CHANNELS = 2
MIDDLE_C_HZ = 261.63
# 2^8 frames: what the settings below ask of the output.
BUFFER_FRAMES = 256
IN_CLOSE_WRITE, IN_OPEN = 0x08, 0x20


class Inotify:
    """Counts the file system events of watched folders (through libc, no package needed)."""

    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0:
            sys.exit("FAIL: inotify is not available")
        self.folders = {}

    def watch(self, folder, mask):
        wd = self.libc.inotify_add_watch(self.fd, folder.encode(), mask)
        if wd < 0:
            sys.exit(f"FAIL: cannot watch {folder}")
        self.folders[wd] = folder

    def events(self):
        """(mask, path) of every event since the last call."""
        found = []
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return found
            at = 0
            while at < len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16 : at + 16 + length].rstrip(b"\0").decode()
                found.append((mask, os.path.join(self.folders.get(wd, ""), name)))
                at += 16 + length


def frequency(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def read_floats(path, offset):
    with open(path, "rb") as f:
        f.seek(offset)
        data = f.read()
    samples = array.array("f")
    samples.frombytes(data[: len(data) // 4 * 4])
    return samples


def mono(samples):
    return [(samples[i] + samples[i + 1]) / 2 for i in range(0, len(samples) - 1, CHANNELS)]


def rms(signal):
    return math.sqrt(sum(s * s for s in signal) / max(1, len(signal)))


def pitch(signal, near):
    """The strongest frequency within three semitones of `near`, over the loudest half second
    (decimated by 4, searched in quarter-hertz steps)."""
    decimated = [sum(signal[i : i + 4]) / 4 for i in range(0, len(signal) - 3, 4)]
    rate = SAMPLE_RATE / 4
    window = int(0.5 * rate)
    best_start, best_energy = 0, -1.0
    for start in range(0, max(1, len(decimated) - window), window // 8):
        energy = sum(s * s for s in decimated[start : start + window])
        if energy > best_energy:
            best_start, best_energy = start, energy
    x = decimated[best_start : best_start + window]

    def magnitude(f):
        step = 2 * math.pi * f / rate
        re = sum(v * math.cos(step * i) for i, v in enumerate(x))
        im = sum(v * math.sin(step * i) for i, v in enumerate(x))
        return re * re + im * im

    low, high = near * 2 ** (-3 / 12), near * 2 ** (3 / 12)
    candidates = [low + 0.25 * k for k in range(int((high - low) / 0.25) + 1)]
    return max(candidates, key=magnitude)


def played(raw, window, press, release, attempts=3):
    """The output while `press` ... `release` run on the raised, focused window. On a busy machine
    the events may come late: a silent try is made again, a few times."""
    signal = []
    for _ in range(attempts):
        xdotool("windowraise", window)
        xdotool("windowfocus", "--sync", window)
        offset = os.path.getsize(raw)
        press()
        time.sleep(0.6)
        release()
        time.sleep(0.3)
        signal = mono(read_floats(raw, offset))
        if rms(signal) >= 1e-3:
            break
        time.sleep(1.0)
    return signal


def expect_note(signal, note, what):
    level = rms(signal)
    if level < 1e-3:
        sys.exit(f"FAIL {what}: silent (rms {level:.5f})")
    wanted = frequency(note)
    found = pitch(signal, wanted)
    cents = 1200 * math.log2(found / wanted)
    print(f"{what}: rms {level:.4f}, pitch {found:.1f} Hz (note {note} is {wanted:.1f} Hz, {cents:+.0f} cents)")
    if abs(cents) > 15:
        sys.exit(f"FAIL {what}: wrong pitch")


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    sys.exit(f"FAIL: {what} within {seconds} s")


def wait_until_playable(raw, window, seconds=30):
    """Strikes K until it sounds: the piano loads in the background, slowly on a busy machine."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        xdotool("windowfocus", "--sync", window)
        offset = os.path.getsize(raw)
        xdotool("keydown", "k")
        time.sleep(0.3)
        xdotool("keyup", "k")
        time.sleep(0.2)
        if rms(mono(read_floats(raw, offset))) > 1e-3:
            time.sleep(1.5)  # the note dies away before the measured ones
            return
    sys.exit(f"FAIL: middle C never sounded within {seconds} s")


def screenshot(x, y, w, h):
    display = os.environ["DISPLAY"]
    out = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", f"{w}x{h}", "-i",
                          f"{display}+{x},{y}", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    return out


def launch(app, scratch, settings, extra_env=None):
    """Starts the application in its own home with the settings; returns the process, its window, its
    width and height and the file its output goes to, once middle C sounds."""
    raw = os.path.join(scratch, "output.raw")
    env = dict(os.environ, TESSALY_HOME=os.path.join(scratch, "home"), SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=raw, SDL_VIDEODRIVER="x11", **(extra_env or {}))
    config = os.path.join(scratch, "home", "config")
    os.makedirs(config)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        json.dump(settings, f)
    proc = subprocess.Popen([app], env=env)
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--name", "^Tessaly$").split()[0]
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines()
                        if "=" in line)
        w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # Without a window manager nothing places the window on the screen: put it at the corner.
        xdotool("windowmove", "--sync", window, 0, 0)
        xdotool("windowfocus", "--sync", window)
        wait_for(lambda: os.path.exists(raw) and os.path.getsize(raw) > SAMPLE_RATE * 8, 20, "audio output")
        wait_until_playable(raw, window)
    except BaseException:
        stop(proc)
        raise
    return proc, window, w, h, raw


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()


def output_closes(events, raw):
    """How often the output stopped or reopened."""
    return sum(1 for mask, path in events if mask & IN_CLOSE_WRITE and path == raw)


def onset(signal):
    return next((i for i, v in enumerate(signal) if abs(v) > 1e-3), None)


def gap(signal, start, seconds):
    """Where the sound falls silent for 5 ms within `seconds` from `start`, if it does."""
    window = int(0.005 * SAMPLE_RATE)
    held = signal[start : start + int(seconds * SAMPLE_RATE)]
    if len(held) < int(seconds * SAMPLE_RATE):
        return f"only {len(held) / SAMPLE_RATE:.3f} s of output"
    for at in range(0, len(held) - window, window):
        if max(abs(v) for v in held[at : at + window]) < 1e-4:
            return f"silent from {at / SAMPLE_RATE:.3f} s after the onset"
    return None


def uncut_onset(signal, seconds, what, last_try):
    """Where the note starts that must then sound `seconds` without a gap; None to try again when the
    key was not heard (another test's window may have taken the focus)."""
    start = onset(signal)
    if start is None:
        if not last_try:
            time.sleep(1.0)
            return None
        sys.exit(f"FAIL {what}: the key was silent")
    cut = gap(signal, start, seconds)
    if cut:
        sys.exit(f"FAIL {what}: the note {cut}")
    return start


def held_through_resize(raw, window, watcher, piano):
    """Holds K while the window changes size: the note goes on, no sample file is opened again and the
    output never reopens."""
    for attempt, (w, h) in enumerate([(960, 540), (1100, 620), (900, 500)]):
        xdotool("windowraise", window)
        xdotool("windowfocus", "--sync", window)
        watcher.events()
        offset = os.path.getsize(raw)
        xdotool("keydown", "k")
        time.sleep(0.3)
        xdotool("windowsize", "--sync", window, w, h)
        time.sleep(1.2)  # the rebuild settles after 0.15 s; a reload came 0.21 s after that
        xdotool("keyup", "k")
        time.sleep(0.2)
        events = watcher.events()
        opened = sorted({path for mask, path in events if mask & IN_OPEN and path.startswith(piano)})
        if opened:
            sys.exit(f"FAIL resize: {len(opened)} sample files opened again, {opened[0]} first")
        if output_closes(events, raw):
            sys.exit("FAIL resize: the output stopped or reopened")
        if uncut_onset(mono(read_floats(raw, offset)), 1.3, "resize", attempt == 2) is None:
            continue
        print(f"resize to {w}x{h}: the held note sounded on, no sample file opened, the output stayed open")
        return


def struck_after_hidden(raw, window, watcher):
    """Hides the window (the sound stops) and shows it again: the output opens once, and K struck at
    once sounds and is not cut."""
    for attempt in range(3):
        xdotool("windowunmap", "--sync", window)
        time.sleep(0.5)
        hidden = output_closes(watcher.events(), raw)
        xdotool("windowmap", "--sync", window)
        xdotool("windowraise", window)
        xdotool("windowfocus", "--sync", window)
        xdotool("keydown", "k")
        time.sleep(1.0)
        xdotool("keyup", "k")
        time.sleep(0.2)
        if hidden != 1:
            sys.exit(f"FAIL hidden: the output closed {hidden} times when the window was hidden")
        closes = output_closes(watcher.events(), raw)
        if closes:
            sys.exit(f"FAIL shown again: the output reopened {closes + 1} times")
        # The file is written anew since the output opened again.
        start = uncut_onset(mono(read_floats(raw, 0)), 0.8, "shown again", attempt == 2)
        if start is None:
            continue
        print(f"shown again: one reopen, the key sounded {start / SAMPLE_RATE * 1000:.1f} ms after it")
        return


def first_key_after_idle(app, scratch):
    """With the idle period shortened to 2 s, the output stops by itself; the first key then reopens it
    and is in the output within two buffers and a millisecond."""
    settings = dict(SETTINGS, bufferLength=8)
    proc, window, _, _, raw = launch(app, scratch, settings, {"TESSALY_IDLE_PERIOD_SECONDS": "2"})
    try:
        watcher = Inotify()
        watcher.watch(scratch, IN_CLOSE_WRITE)
        wait_for(lambda: output_closes(watcher.events(), raw) > 0, 15, "the idle stop")
        time.sleep(0.3)
        for attempt in range(3):
            xdotool("windowraise", window)
            xdotool("windowfocus", "--sync", window)
            xdotool("keydown", "k")
            time.sleep(0.5)
            xdotool("keyup", "k")
            time.sleep(0.2)
            signal = mono(read_floats(raw, 0))  # written anew since the output reopened
            start = onset(signal)
            if start is not None or attempt == 2:
                break
            wait_for(lambda: output_closes(watcher.events(), raw) > 0, 15, "the idle stop")
        if start is None:
            sys.exit("FAIL idle: the first key after the idle stop was silent")
        limit = 2 * BUFFER_FRAMES + SAMPLE_RATE * 0.001
        print(f"idle: the first key is in the output {start} frames after it reopened (limit {limit:.0f})")
        if start > limit:
            sys.exit("FAIL idle: the first key came late")
    finally:
        stop(proc)


# A take file of one B3 of half a second (120 BPM, 480 ticks a beat), as the application writes it.
OLDER_TAKE = (b"MThd" + struct.pack(">IHHH", 6, 1, 2, 480)
              + b"MTrk" + struct.pack(">I", 11) + bytes([0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0])
              + b"MTrk" + struct.pack(">I", 23) + bytes([0, 0xFF, 0x03, 7]) + b"Unnamed"
              + bytes([0, 0x90, 59, 100, 0x83, 0x60, 0x80, 59, 0, 0, 0xFF, 0x2F, 0]))
# The computer keys A, D and G play C3, E3 and G3.
CHORD_KEYS = [("a", 48), ("d", 52), ("g", 55)]


def goertzel_onset(signal, note, after):
    """When `note` starts sounding after sample `after`: the first 2 ms step at which its strength (over
    80 ms, Hann-windowed) passes half of its greatest. Every note rises the same way, so the times
    between onsets are those between the notes."""
    window, hop = int(0.08 * SAMPLE_RATE), int(0.002 * SAMPLE_RATE)
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * i / (window - 1)) for i in range(window)]
    coefficient = 2 * math.cos(2 * math.pi * frequency(note) / SAMPLE_RATE)
    strengths = []
    for start in range(after, len(signal) - window, hop):
        s1 = s2 = 0.0
        for i in range(window):
            s1, s2 = signal[start + i] * hann[i] + coefficient * s1 - s2, s1
        strengths.append((start, s1 * s1 + s2 * s2 - coefficient * s1 * s2))
    if not strengths:
        return None
    peak = max(value for _, value in strengths)
    return next(start for start, value in strengths if value >= 0.5 * peak) + window // 2


def slope(points):
    """The least-squares slope of y over x."""
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / sum((x - mean_x) ** 2 for x, _ in points)


def note_starts(path):
    """The note starts of a take file in seconds (its 480 ticks a beat at 120 BPM), as midicsv reads them."""
    out = subprocess.run(["midicsv", path], check=True, capture_output=True, text=True).stdout
    starts = []
    for line in out.splitlines():
        fields = [f.strip() for f in line.split(",")]
        if len(fields) >= 6 and fields[2] == "Note_on_c" and int(fields[5]) > 0:
            starts.append((int(fields[1]) / 960.0, int(fields[4])))
    return starts


def recorded_take_lists_and_plays(app, scratch):
    """Records C, E and G from the side menu, stops with the indicator, names the take "Chord", and plays
    it from the first row of the Recordings page."""
    import settings_end_to_end_test as menu  # the side menu's geometry

    proc, window, w, h, raw = launch(app, scratch, menu.SETTINGS)
    try:
        documents = os.path.join(scratch, "home", "Documents")
        os.makedirs(documents, exist_ok=True)
        older = os.path.join(documents, "Older.mid")
        with open(older, "wb") as f:
            f.write(OLDER_TAKE)
        an_hour_ago = time.time() - 3600
        os.utime(older, (an_hour_ago, an_hour_ago))

        menu_width = max(round(0.27 * w), 200)
        logo = min(h - 200, menu_width if menu_width / h < 0.45 else round(0.78 * menu_width))
        handle_y = int(menu.handle_centre_y(h))

        def open_menu_and_choose(row):
            time.sleep(2.5)  # long after the last key: a slow release of the handle opens the menu
            menu.drag(window, (10, handle_y), (300, handle_y))
            time.sleep(1.0)
            menu.click(window, 100, logo + 40 * row + 20)
            time.sleep(1.0)

        open_menu_and_choose(0)  # "Record"
        xdotool("windowfocus", "--sync", window)
        pressed = []
        for key, _ in CHORD_KEYS:
            pressed.append(time.monotonic())
            xdotool("keydown", key)
            time.sleep(0.3)
            xdotool("keyup", key)
            time.sleep(0.5)
        menu.click(window, 24, 24)  # the record indicator
        time.sleep(1.0)
        xdotool("key", "--repeat", 11, "BackSpace")  # "Recording 1"
        xdotool("type", "Chord")
        xdotool("key", "Return")
        time.sleep(0.5)
        take = os.path.join(documents, "Chord.mid")
        wait_for(lambda: os.path.exists(take), 5, "the take Chord.mid")
        starts = note_starts(take)
        if [note for _, note in starts] != [note for _, note in CHORD_KEYS]:
            sys.exit(f"FAIL take: midicsv reads {starts}")
        print("take: midicsv reads " + ", ".join(f"{note} at {start:.3f} s" for start, note in starts))

        open_menu_and_choose(1)  # "Recordings"
        offset = os.path.getsize(raw)
        menu.click(window, w - 35, 40 + 30)  # the first row's play button
        # The disk driver writes a buffer, then sleeps a whole number of milliseconds: its output runs
        # at a pace of its own. Where its frames fall in time comes from the file's growth, watched
        # while the take plays.
        growth = []
        deadline = time.monotonic() + starts[-1][0] + 1.5
        while time.monotonic() < deadline:
            growth.append((time.monotonic(), os.path.getsize(raw) / (4 * CHANNELS)))
            time.sleep(0.01)
        frames_per_second = slope(growth)
        signal = mono(read_floats(raw, offset))
        onsets, after = [], 0
        for _, note in CHORD_KEYS:
            onset = goertzel_onset(signal, note, after)
            if onset is None or rms(signal[onset : onset + SAMPLE_RATE // 5]) < 1e-3:
                sys.exit(f"FAIL playback: note {note} not heard after {after / SAMPLE_RATE:.3f} s")
            onsets.append(onset / frames_per_second)
            after = onset + SAMPLE_RATE // 10
        print(f"playback: the disk driver wrote {frames_per_second:.0f} frames a second")
        for i, ((start, note), onset) in enumerate(zip(starts, onsets)):
            played = onset - onsets[0]
            in_file = start - starts[0][0]
            by_key = pressed[i] - pressed[0]
            print(f"playback: note {note} at {played * 1000:.0f} ms, in the file at {in_file * 1000:.0f} ms, "
                  f"its key pressed at {by_key * 1000:.0f} ms")
            if abs(played - in_file) > 0.020:
                sys.exit(f"FAIL playback: note {note} {abs(played - in_file) * 1000:.0f} ms off its time in the take")
    finally:
        stop(proc)


def main():
    app = sys.argv[1]
    if not os.environ.get("DISPLAY"):
        sys.exit("FAIL: no X display")
    scratch = tempfile.mkdtemp(prefix="tessaly-e2e-")
    try:
        # A copy of the resources of its own, so that the sample files opened are this run's alone
        # (other tests read the build's piano at the same time).
        bundle = os.path.join(scratch, "resources")
        shutil.copytree(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(app))), "resources"), bundle)
        piano = os.path.join(bundle, "Instruments", "Grand Piano")
        proc, window, w, h, raw = launch(app, os.path.join(scratch, "main"), SETTINGS, {"TESSALY_BUNDLE": bundle})
        try:
            x, y = 0, 0

            # Computer keyboard: K is middle C.
            signal = played(raw, window, lambda: xdotool("keydown", "k"), lambda: xdotool("keyup", "k"))
            expect_note(signal, 60, "key K")

            # Mouse: a white key in the lower half of the keyboard.
            click_x, click_y, click_note = click_target(w, h)
            time.sleep(1.0)
            signal = played(raw, window, lambda: xdotool("mousemove", "--window", window, click_x, click_y, "mousedown", 1),
                            lambda: xdotool("mouseup", 1))
            expect_note(signal, click_note, "mouse click")

            # The keyboard fills the lower part of the window: mostly white keys with dark gaps, and
            # black keys above them.
            xdotool("windowraise", window)
            pixels = screenshot(x, y, w, h)
            row = int(h * 0.9)
            line = pixels[row * w * 3 : (row + 1) * w * 3]
            bright = sum(1 for i in range(0, len(line), 3) if min(line[i : i + 3]) > 200)
            if bright < 0.5 * w:
                sys.exit(f"FAIL screenshot: only {bright} of {w} pixels near the bottom are white keys")
            upper = pixels[int(h * 0.45) * w * 3 : (int(h * 0.45) + 1) * w * 3]
            dark = sum(1 for i in range(0, len(upper), 3) if max(upper[i : i + 3]) < 60)
            if dark < 0.1 * w:
                sys.exit(f"FAIL screenshot: no black keys across the upper keyboard ({dark} dark pixels)")
            print(f"screenshot: {bright}/{w} white near the bottom, {dark}/{w} dark higher up")

            watcher = Inotify()
            watcher.watch(piano, IN_OPEN)
            watcher.watch(os.path.dirname(raw), IN_CLOSE_WRITE)
            held_through_resize(raw, window, watcher, piano)
            struck_after_hidden(raw, window, watcher)
        finally:
            stop(proc)
        first_key_after_idle(app, os.path.join(scratch, "idle"))
        recorded_take_lists_and_plays(app, os.path.join(scratch, "takes"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("end to end ok")


# One row of 14 white keys with middle C (white key 23 from A0) at the left edge: the third white
# key from the left is E4.
WHITE_KEYS_ON_SCREEN = 14
SETTINGS = {
    "numberOfRows_landscape": 1,
    "whiteKeysOnScreen_landscape": WHITE_KEYS_ON_SCREEN,
    "keyboard_offset_0_of_1_Grand Piano": 23.0,
}


def click_target(w, h):
    """Where E4 is with the settings above: the middle of the third white key, near its bottom."""
    return int(w * 2.5 / WHITE_KEYS_ON_SCREEN), int(h * 0.9), 64


if __name__ == "__main__":
    main()
