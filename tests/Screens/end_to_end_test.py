#!/usr/bin/env python3
"""The real Tessaly binary in an X server, with SDL's "disk" audio driver writing what it plays
to a file: a key pressed with the mouse sounds at its pitch, the computer key "K" plays middle C,
and a screenshot of the window shows the keyboard.

    end_to_end_test.py TESSALY_BINARY     (needs DISPLAY, xdotool and ffmpeg)
"""
import array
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


def pitch(signal, low=60.0, high=1200.0):
    """Fundamental by autocorrelation over the loudest 0.2 s, refined between lags."""
    window = int(0.2 * SAMPLE_RATE)
    best_start, best_energy = 0, -1.0
    for start in range(0, max(1, len(signal) - window), window // 4):
        energy = sum(s * s for s in signal[start : start + window])
        if energy > best_energy:
            best_start, best_energy = start, energy
    x = signal[best_start : best_start + window]
    lags = range(int(SAMPLE_RATE / high), int(SAMPLE_RATE / low))
    corr = {lag: sum(x[i] * x[i + lag] for i in range(0, len(x) - lag, 2)) for lag in lags}
    peak = max(corr.values())
    # The first lag whose correlation comes close to the highest: the period, not a multiple.
    chosen = next(lag for lag in lags if corr[lag] >= 0.85 * peak and corr[lag] >= corr.get(lag - 1, 0)
                  and corr[lag] >= corr.get(lag + 1, 0))
    a, b, c = corr.get(chosen - 1, 0), corr[chosen], corr.get(chosen + 1, 0)
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0
    return SAMPLE_RATE / (chosen + shift)


def expect_note(raw, offset, note, what):
    time.sleep(0.3)
    signal = mono(read_floats(raw, offset))
    level = rms(signal)
    if level < 1e-3:
        sys.exit(f"FAIL {what}: silent (rms {level:.5f})")
    found = pitch(signal)
    wanted = frequency(note)
    cents = 1200 * math.log2(found / wanted)
    print(f"{what}: rms {level:.4f}, pitch {found:.1f} Hz (note {note} is {wanted:.1f} Hz, {cents:+.0f} cents)")
    if abs(cents) > 30:
        sys.exit(f"FAIL {what}: wrong pitch")


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    sys.exit(f"FAIL: {what} within {seconds} s")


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
    proc = subprocess.Popen([app], env=env)
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--name", "^Tessaly$").split()[0]
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines()
                        if "=" in line)
        x, y, w, h = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        xdotool("windowfocus", "--sync", window)
        wait_for(lambda: os.path.exists(raw) and os.path.getsize(raw) > SAMPLE_RATE * 8, 20, "audio output")
        time.sleep(1.5)  # the piano loads

        # Computer keyboard: K is middle C.
        offset = os.path.getsize(raw)
        xdotool("keydown", "k")
        time.sleep(0.6)
        xdotool("keyup", "k")
        expect_note(raw, offset, 60, "key K")

        # Mouse: a white key in the lower half of the keyboard.
        click_x, click_y, click_note = click_target(w, h)
        time.sleep(1.0)
        offset = os.path.getsize(raw)
        xdotool("mousemove", "--window", window, click_x, click_y, "mousedown", 1)
        time.sleep(0.6)
        xdotool("mouseup", 1)
        expect_note(raw, offset, click_note, "mouse click")

        # The keyboard fills the lower part of the window: mostly white keys with dark gaps, and
        # black keys above them.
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


def click_target(w, h):
    """Where a white key is and the note it plays, from the keyboard's default layout."""
    raise NotImplementedError


if __name__ == "__main__":
    main()
