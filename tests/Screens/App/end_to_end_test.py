#!/usr/bin/env python3
"""The real Tessaly binary in an X server, with SDL's "disk" audio driver writing what it plays
to a file: a key pressed with the mouse sounds at its pitch, the computer key "K" plays middle C,
and a screenshot of the window shows the keyboard.

    end_to_end_test.py TESSALY_BINARY     (needs DISPLAY, xdotool and ffmpeg)
"""
import array
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

SAMPLE_RATE = 44100
CHANNELS = 2
MIDDLE_C_HZ = 261.63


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
    """The output while `press` ... `release` run on the raised, focused window. Other tests share
    the X server and may take the focus meanwhile: a silent try is made again, a few times."""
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


def main():
    app = sys.argv[1]
    if not os.environ.get("DISPLAY"):
        sys.exit("FAIL: no X display")
    scratch = tempfile.mkdtemp(prefix="tessaly-e2e-")
    raw = os.path.join(scratch, "output.raw")
    env = dict(os.environ, TESSALY_HOME=os.path.join(scratch, "home"), SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=raw, SDL_VIDEODRIVER="x11")
    config = os.path.join(scratch, "home", "config")
    os.makedirs(config)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        json.dump(SETTINGS, f)
    proc = subprocess.Popen([app], env=env)
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--name", "^Tessaly$").split()[0]
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines()
                        if "=" in line)
        w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # Without a window manager nothing places the window on the screen: put it at the corner.
        xdotool("windowmove", "--sync", window, 0, 0)
        x, y = 0, 0
        xdotool("windowfocus", "--sync", window)
        wait_for(lambda: os.path.exists(raw) and os.path.getsize(raw) > SAMPLE_RATE * 8, 20, "audio output")
        wait_until_playable(raw, window)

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
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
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
