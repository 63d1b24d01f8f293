#!/usr/bin/env python3
"""The instrument chooser of the real Tessaly binary in an X server, with SDL's "disk" audio driver.
Documents holds a sound bank whose two programs play a sine an octave apart and a folder of samples.
The side menu's handle is dragged open with the mouse, "Select Instrument" clicked, then the bank's
tile: K sounds as the probe renders the same note of the bank (and not as the piano). Then the page is
opened again, the bank button clicked and the second program chosen in its popup: K sounds as the
probe renders that program, an octave above the first, and the program is stored.

    chooser_end_to_end_test.py TESSALY_BINARY TESSALY_PROBE     (needs DISPLAY, xdotool and ffmpeg)
"""
import array
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import end_to_end_test as e2e  # noqa: E402
import settings_end_to_end_test as menus  # noqa: E402

WIDTH, HEIGHT = 1280, 720
HEADER = 40
MIDDLE_C = 60
# The bank's programs: (program, root key). The sine sounds 440 Hz at its root, so middle C plays G4
# with the first and G5 with the second; the piano plays C4.
PROGRAMS = [(0, 62), (1, 50)]
LIBRARY = ["Bank", "Grand Piano", "Organ"]  # the chooser's order: by title


def chunk(kind, content):
    data = kind + struct.pack("<I", len(content)) + content
    return data + (b"\0" if len(content) % 2 else b"")


def riff_list(kind, content):
    return chunk(b"LIST", kind + content)


def name(text, size=20):
    return text.encode()[:size].ljust(size, b"\0")


def write_bank(path):
    """A SoundFont 2 bank: one looped 440 Hz sine (100 frames a cycle at 44 kHz), played by one
    preset per program through an instrument of its own with the program's root key."""
    frames, rate = 4400, 44000
    pcm = b"".join(struct.pack("<h", round(0.5 * 32767 * math.sin(2 * math.pi * i / 100))) for i in range(frames))
    pcm += b"\0\0" * 46
    phdr = pbag = pgen = inst = ibag = igen = b""
    for i, (program, root) in enumerate(PROGRAMS):
        phdr += name(f"Sine {program}") + struct.pack("<HHHIII", program, 0, i, 0, 0, 0)
        pbag += struct.pack("<HH", i, 0)
        pgen += struct.pack("<HH", 41, i)
        inst += name(f"Sine {program}") + struct.pack("<H", i)
        ibag += struct.pack("<HH", 3 * i, 0)
        igen += struct.pack("<HHHHHH", 54, 1, 58, root, 53, 0)
    n = len(PROGRAMS)
    phdr += name("EOP") + struct.pack("<HHHIII", 0, 0, n, 0, 0, 0)
    pbag += struct.pack("<HH", n, 0)
    pgen += struct.pack("<HH", 0, 0)
    inst += name("EOI") + struct.pack("<H", n)
    ibag += struct.pack("<HH", 3 * n, 0)
    igen += struct.pack("<HH", 0, 0)
    shdr = name("Sine") + struct.pack("<IIIIIBbHH", 0, frames, 100, 4300, rate, 69, 0, 0, 1)
    shdr += name("EOS") + struct.pack("<IIIIIBbHH", 0, 0, 0, 0, 0, 0, 0, 0, 0)
    info = chunk(b"ifil", struct.pack("<HH", 2, 1)) + chunk(b"isng", name("EMU8000", 8)) + chunk(b"INAM", name("Sine", 6))
    pdta = (chunk(b"phdr", phdr) + chunk(b"pbag", pbag) + chunk(b"pmod", b"\0" * 10) + chunk(b"pgen", pgen)
            + chunk(b"inst", inst) + chunk(b"ibag", ibag) + chunk(b"imod", b"\0" * 10) + chunk(b"igen", igen)
            + chunk(b"shdr", shdr))
    body = b"sfbk" + riff_list(b"INFO", info) + riff_list(b"sdta", chunk(b"smpl", pcm)) + riff_list(b"pdta", pdta)
    with open(path, "wb") as f:
        f.write(chunk(b"RIFF", body))


def write_samples(folder):
    """A folder of samples: one second of a 330 Hz tone as middle C."""
    os.makedirs(folder)
    rate = 44100
    pcm = b"".join(struct.pack("<h", round(0.3 * 32767 * math.sin(2 * math.pi * 330 * i / rate))) for i in range(rate))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    with open(os.path.join(folder, "60.wav"), "wb") as f:
        f.write(chunk(b"RIFF", b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", pcm)))


def read_wav_mono(path):
    """The first channel of a 16-bit or 32-bit float WAV file, and its rate."""
    with open(path, "rb") as f:
        data = f.read()
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        kind, size = data[at : at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8 : at + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif kind == b"data":
            samples = body
        at += 8 + size + size % 2
    tag, channels, rate, _, _, bits = fmt
    values = array.array("f" if bits == 32 else "h")
    values.frombytes(samples[: len(samples) // values.itemsize * values.itemsize])
    scale = 1.0 if bits == 32 else 1 / 32768
    return [values[i] * scale for i in range(0, len(values), channels)], rate


def probe_pitch(probe, home, scratch, near):
    """The pitch of middle C of the bank as the probe renders it, with the program stored in the home."""
    script, wav = os.path.join(scratch, "note.txt"), os.path.join(scratch, "probe.wav")
    with open(script, "w") as f:
        f.write(f"0 on {MIDDLE_C} 0.9\n1 off {MIDDLE_C}\n")
    bank = os.path.join(home, "Documents", "Bank", "Bank.sf2")
    subprocess.run([probe, "render", "--instrument", bank, "--notes", script, "--out", wav], check=True,
                   env=dict(os.environ, TESSALY_HOME=home), capture_output=True)
    signal, rate = read_wav_mono(wav)
    if rate != e2e.SAMPLE_RATE:
        sys.exit(f"FAIL: the probe rendered at {rate} Hz")
    return e2e.pitch(signal[: rate], near)


def expect_bank_note(raw, window, probe, home, scratch, root, what):
    wanted = 440.0 * 2 ** ((MIDDLE_C - root) / 12)
    signal = e2e.played(raw, window, lambda: e2e.xdotool("keydown", "k"), lambda: e2e.xdotool("keyup", "k"))
    if e2e.rms(signal) < 1e-3:
        sys.exit(f"FAIL {what}: silent")
    heard = e2e.pitch(signal, wanted)
    rendered = probe_pitch(probe, home, scratch, wanted)
    apart = 1200 * math.log2(heard / rendered)
    print(f"{what}: {heard:.1f} Hz heard, {rendered:.1f} Hz rendered by the probe ({apart:+.0f} cents), "
          f"{wanted:.1f} Hz wanted")
    for found in (heard, rendered):
        if abs(1200 * math.log2(found / wanted)) > 15:
            sys.exit(f"FAIL {what}: {found:.1f} Hz is not the bank's {wanted:.1f} Hz")
    if abs(apart) > 15:
        sys.exit(f"FAIL {what}: the application and the probe play different notes")


def tile_frame(index, count):
    """A tile of the chooser under the page's header in the window (taller than 500 points: two rows,
    two tiles a column, four instruments or fewer filling the width)."""
    w, h = WIDTH, HEIGHT - HEADER
    c = min(round(0.4 * h), round(0.4 * w))
    s = (w - 2 * c) / 3 if count <= 4 else (w - 2.2 * c) / 3
    inset = (h - 2 * c) / 3
    column, row = divmod(index, 2)
    return s + column * (c + s), HEADER + inset + row * (c + inset), c


def bank_button_centre(index, count):
    """The middle of a tile's bank button (the details' place under its title)."""
    x, y, c = tile_frame(index, count)
    k = c / 210
    picture, gap = round(0.63 * c), round(5 * k)
    free = c - picture - 2 * gap
    title = round(0.44 * free)
    details = free - title - gap
    return x + c / 2, y + picture + gap + title + details / 2


def chooser_shown(screen):
    """The page is up: its header light at the right, the keyboard covered."""
    pixels = screen.pixels()
    return screen.bright(pixels, screen.w - 60, HEADER / 2) and screen.black_keys(pixels) < 0.15


def open_chooser(window, screen):
    time.sleep(2.5)  # long after the last key: a slow release of the handle opens the menu
    handle_y = int(menus.handle_centre_y(screen.h))
    menus.step("the menu opens", lambda: menus.drag(window, (10, handle_y), (300, handle_y)), screen.menu_open)
    menus.step("the chooser comes", lambda: menus.click(window, *menus.menu_row_centre(screen.w, screen.h, 2)),
               lambda: chooser_shown(screen))


def stored_preset(home):
    try:
        with open(os.path.join(home, "config", "defaults.json")) as f:
            return json.load(f).get("preset for instrument Bank")
    except (OSError, ValueError):
        return None


def main():
    app, probe = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        sys.exit("FAIL: no X display")
    scratch = tempfile.mkdtemp(prefix="tessaly-chooser-e2e-")
    home = os.path.join(scratch, "home")
    os.makedirs(os.path.join(home, "config"))
    os.makedirs(os.path.join(home, "Documents", "Bank"))
    write_bank(os.path.join(home, "Documents", "Bank", "Bank.sf2"))
    write_samples(os.path.join(home, "Documents", "Organ"))
    with open(os.path.join(home, "config", "defaults.json"), "w") as f:
        json.dump(menus.SETTINGS, f)
    raw = os.path.join(scratch, "output.raw")
    proc = None
    try:
        proc, window, w, h = menus.start(app, home, raw)
        e2e.xdotool("windowsize", "--sync", window, WIDTH, HEIGHT)
        w, h = WIDTH, HEIGHT
        e2e.wait_for(lambda: os.path.exists(raw) and os.path.getsize(raw) > e2e.SAMPLE_RATE * 8, 20, "audio output")
        e2e.wait_until_playable(raw, window)

        screen = menus.Screen(w, h)

        # The bank's tile: the first of the library, top left. The page closes as it is chosen.
        open_chooser(window, screen)
        x, y, c = tile_frame(LIBRARY.index("Bank"), len(LIBRARY))
        menus.step("the bank is chosen", lambda: menus.click(window, x + c / 2, y + 0.3 * c), screen.keyboard_shown)
        time.sleep(1.0)  # the bank loads
        expect_bank_note(raw, window, probe, home, scratch, PROGRAMS[0][1], "key K on the bank's first program")

        # The bank button, and the second program: the popup shows the first checked at its top, the
        # second right under it. The page closes with the choice.
        open_chooser(window, screen)
        menus.step("the program popup comes",
                   lambda: menus.click(window, *bank_button_centre(LIBRARY.index("Bank"), len(LIBRARY))),
                   screen.popup_shown)
        popup_h = min(128 * 40 + 24, round(0.7 * h))
        row_y = (h - popup_h) / 2 + 12 + 40 * PROGRAMS[1][0] + 20
        menus.step("the program is chosen", lambda: menus.click(window, w / 2, row_y), screen.keyboard_shown)
        time.sleep(1.0)  # the bank loads its other program
        e2e.wait_for(lambda: stored_preset(home) == PROGRAMS[1][0], 5, "the program stored")
        expect_bank_note(raw, window, probe, home, scratch, PROGRAMS[1][1], "key K on the bank's second program")
    finally:
        if proc:
            menus.stop(proc)
        shutil.rmtree(scratch, ignore_errors=True)
    print("chooser end to end ok")


if __name__ == "__main__":
    main()
