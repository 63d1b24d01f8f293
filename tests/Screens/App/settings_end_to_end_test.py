#!/usr/bin/env python3
"""The settings path of the real Tessaly binary in an X server, with SDL's "disk" audio driver: the
side menu's handle dragged open with the mouse, "Settings" clicked, "Transpose (semitones)" set to +2
through its popup, the page left with a drag from the left edge; then K sounds two semitones above
middle C. Launched again, the application shows its transposition toast at once and K still sounds
two semitones up.

    settings_end_to_end_test.py TESSALY_BINARY     (needs DISPLAY, xdotool and ffmpeg)
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import end_to_end_test as e2e  # noqa: E402

# One row without key labels: the handle's place then follows from the window's size alone.
SETTINGS = {"numberOfRows_landscape": 1, "whiteKeysOnScreen_landscape": 14, "keyLabelType": 0}
WHOLE_TONE = 2 ** (2 / 12)  # 1.1225
# The share of the band a toast's panel fills, its text aside.
TOAST_SHARE = 0.75


def handle_centre_y(h):
    """Where the side menu's handle sits: in the white keys of the one row under the scrollbar."""
    top = min(round(0.17 * h), 90) + min(round(0.01 * h), 7)
    row = h - top
    black = 0.57 * row
    share = 0.618 if 72 / row < 0.15 else 0.5
    return min(top + black + share * (row - black), h - 0.6 * 72)


def menu_row_centre(w, h, row):
    """The side menu's row under the logo: 0 "Record", 1 "Recordings", 2 "Select Instrument", 3
    "Settings"."""
    menu = max(round(0.27 * w), 200)
    logo = min(h - 200, menu if menu / h < 0.45 else round(0.78 * menu))
    return 100, logo + row * 40 + 20


def settings_row_centre(w, h):
    return menu_row_centre(w, h, 3)


def drag(window, start, end, steps=20, pause=0.02):
    e2e.xdotool("mousemove", "--window", window, *start)
    e2e.xdotool("mousedown", 1)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i / steps
        y = start[1] + (end[1] - start[1]) * i / steps
        e2e.xdotool("mousemove", "--window", window, int(x), int(y))
        time.sleep(pause)
    time.sleep(0.1)
    e2e.xdotool("mouseup", 1)


def click(window, x, y):
    e2e.xdotool("mousemove", "--window", window, int(x), int(y), "click", 1)


class Screen:
    """What the window shows, read from screenshots: the side menu, the settings page, the popup."""

    def __init__(self, w, h):
        self.w, self.h = w, h

    def pixels(self):
        return e2e.screenshot(0, 0, self.w, self.h)

    def rgb(self, pixels, x, y):
        at = (int(y) * self.w + int(x)) * 3
        return pixels[at : at + 3]

    def bright(self, pixels, x, y):
        return min(self.rgb(pixels, x, y)) > 225

    def dim(self, pixels, x, y):
        return max(self.rgb(pixels, x, y)) < 170

    def black_keys(self, pixels):
        """The share of dark pixels across the keyboard above the white keys' lower part."""
        y = int(self.h * 0.45)
        line = pixels[y * self.w * 3 : (y + 1) * self.w * 3]
        return sum(1 for i in range(0, len(line), 3) if max(line[i : i + 3]) < 60) / self.w

    def menu_open(self):
        p = self.pixels()
        menu = max(round(0.27 * self.w), 200)
        return self.bright(p, menu / 2, self.h - 20) and self.dim(p, self.w * 0.8, self.h * 0.95)

    def page_shown(self):
        p = self.pixels()
        return self.bright(p, self.w * 0.8, self.h * 0.95) and self.black_keys(p) < 0.15

    def popup_shown(self):
        p = self.pixels()
        return self.dim(p, self.w * 0.05, self.h * 0.5) and self.bright(p, self.w / 2, self.h / 2 - 50)

    def popup_gone(self):
        p = self.pixels()
        return self.bright(p, self.w * 0.6, self.h * 0.5) and self.bright(p, self.w * 0.05, self.h * 0.95)

    def keyboard_shown(self):
        return self.black_keys(self.pixels()) > 0.25


def step(what, action, reached, tries=3, seconds=4):
    """Does `action` until the window shows what it should (a busy machine may lose a click)."""
    for _ in range(tries):
        action()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            time.sleep(0.3)
            if reached():
                return
    sys.exit(f"FAIL: {what}: not seen after {tries} tries")


def start(app, home, raw):
    env = dict(os.environ, TESSALY_HOME=home, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw,
               SDL_VIDEODRIVER="x11")
    proc = subprocess.Popen([app], env=env)
    window = e2e.xdotool("search", "--sync", "--onlyvisible", "--name", "^Tessaly$").split()[0]
    e2e.xdotool("windowmove", "--sync", window, 0, 0)
    e2e.xdotool("windowfocus", "--sync", window)
    geometry = dict(line.split("=", 1) for line in e2e.xdotool("getwindowgeometry", "--shell", window).splitlines()
                    if "=" in line)
    return proc, window, int(geometry["WIDTH"]), int(geometry["HEIGHT"])


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()


BAND_W, BAND_H = 120, 30


def toast_pixels(w):
    """The light grey pixels of the band under the window's top edge about its middle, where a toast
    panel lies (at least as wide as its text plus 48 points, 8 points down)."""
    band = e2e.screenshot(w // 2 - BAND_W // 2, 12, BAND_W, BAND_H)
    count = 0
    for i in range(0, len(band), 3):
        r, g, b = band[i : i + 3]
        if min(r, g, b) > 200 and max(r, g, b) - min(r, g, b) < 12:
            count += 1
    return count


def expect_whole_tone_up(raw, window, what):
    signal = e2e.played(raw, window, lambda: e2e.xdotool("keydown", "k"), lambda: e2e.xdotool("keyup", "k"))
    if e2e.rms(signal) < 1e-3:
        sys.exit(f"FAIL {what}: silent")
    found = e2e.pitch(signal, e2e.frequency(62))
    ratio = found / e2e.frequency(60)
    print(f"{what}: {found:.1f} Hz, {ratio:.4f} times middle C")
    if abs(ratio / WHOLE_TONE - 1) > 0.01:
        sys.exit(f"FAIL {what}: {ratio:.4f} is not a whole tone ({WHOLE_TONE:.4f}) above middle C")


def main():
    app = sys.argv[1]
    if not os.environ.get("DISPLAY"):
        sys.exit("FAIL: no X display")
    scratch = tempfile.mkdtemp(prefix="tessaly-settings-e2e-")
    home = os.path.join(scratch, "home")
    os.makedirs(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "defaults.json"), "w") as f:
        json.dump(SETTINGS, f)
    raw = os.path.join(scratch, "output.raw")
    proc = None
    try:
        proc, window, w, h = start(app, home, raw)
        time.sleep(1.2)
        quiet_band = toast_pixels(w)  # no transposition: no toast
        if quiet_band >= TOAST_SHARE * BAND_W * BAND_H:
            sys.exit(f"FAIL: a toast-like band ({quiet_band} light pixels) without a transposition")
        e2e.wait_for(lambda: os.path.exists(raw) and os.path.getsize(raw) > e2e.SAMPLE_RATE * 8, 20, "audio output")
        e2e.wait_until_playable(raw, window)
        time.sleep(2.5)  # long after the last key: a slow release of the handle opens the menu

        screen = Screen(w, h)
        handle_y = int(handle_centre_y(h))
        step("the menu opens", lambda: drag(window, (10, handle_y), (300, handle_y)), screen.menu_open)
        step("the settings page comes", lambda: click(window, *settings_row_centre(w, h)), screen.page_shown)
        step("the transposition popup comes", lambda: click(window, w // 2, 40 + 9 * 50 + 25), screen.popup_shown)
        # The popup centres the checked "None"; "+2" is two rows below it.
        step("the popup goes", lambda: click(window, w // 2, h / 2 + 2 * 40), screen.popup_gone)
        step("the page goes", lambda: drag(window, (5, h // 2), (w // 2, h // 2), steps=15), screen.keyboard_shown)
        expect_whole_tone_up(raw, window, "key K after the settings page")
        stop(proc)
        proc = None

        with open(os.path.join(home, "config", "defaults.json")) as f:
            stored = json.load(f)
        if stored.get("transpose") != 2.0:
            sys.exit(f"FAIL: the stored transposition is {stored.get('transpose')!r}")

        proc, window, w, h = start(app, home, raw)
        # The toast comes 0.4 s after the application becomes active and stays 3 s.
        toast_band, deadline = 0, time.monotonic() + 4
        while toast_band < TOAST_SHARE * BAND_W * BAND_H and time.monotonic() < deadline:
            time.sleep(0.2)
            toast_band = toast_pixels(w)
        print(f"toast band: {toast_band} light pixels at the second launch, {quiet_band} at the first")
        if toast_band < TOAST_SHARE * BAND_W * BAND_H:
            sys.exit("FAIL: no transposition toast at the second launch")
        e2e.wait_until_playable(raw, window)
        expect_whole_tone_up(raw, window, "key K after a relaunch")
    finally:
        if proc:
            stop(proc)
        shutil.rmtree(scratch, ignore_errors=True)
    print("settings end to end ok")


if __name__ == "__main__":
    main()
