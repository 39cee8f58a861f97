#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two real copies of the program on one X display play fair against each
other, driven by the mouse alone as two people would: each shot is aimed
only at a cell that the shooter's own screen shows as not yet known, and
must be taken (the cell changes on that screen) within a deadline. Shots go
next to known hits first, so ships are sunk and the next shots go to the
cells around them: a window whose picture lags behind its game (the water
around a sunk ship still drawn as unknown) stalls here.

    fair_copies.py VELMORA SHOTS_FOLDER

Run under an X server (fair_copies.sh starts Xvfb) inside a private network
namespace: the host announces its game on the LAN.
"""
import os
import random
import subprocess
import sys
import tempfile
import time

VELMORA = os.path.realpath(sys.argv[1])
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
MIN_CLICKS = 40
MAX_CLICKS = 120
MIN_SINKINGS = 2
SHOT_DEADLINE = 10.0  # seconds for a click to show on the shooter's board

# The opponent's board in the game window's client area: its panel at
# (576, 8), the board at (8, 8) inside, 25-pixel cells.
BOARD_LEFT, BOARD_TOP, CELL = 576 + 8, 8 + 8, 25
WATER = (0, 0, 136)  # the board's fill: a known cell without a ship


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    if SHOTS:
        # The whole screen as it stood: both windows and any dialog.
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "fair-copies-failed.png")], check=False)
    sys.exit(1)


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def wait_for(seconds, condition, step=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(step)


def windows(pid, name):
    out = run("xdotool", "search", "--all", "--pid", str(pid), "--onlyvisible", "--name", name, check=False)
    return [w for w in out.split() if w]


def click(window, x, y):
    run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1", check=False)


def key(window, name):
    run("xdotool", "key", "--window", window, name, check=False)


def width_of(window):
    out = run("xdotool", "getwindowgeometry", window, check=False)
    for line in out.splitlines():
        if "Geometry:" in line:
            return int(line.split()[-1].split("x")[0])
    return 0


def grab(window):
    """The window's pixels as (width, height, rgb bytes)."""
    data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # P6 <w> <h> <max>\n<bytes>: the header is four whitespace-separated fields.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    return int(fields[1]), int(fields[2]), data[at:]


class Copy:
    def __init__(self, name, ini):
        self.name = name
        self.folder = tempfile.mkdtemp(prefix="velmora-" + name.lower() + "-")
        with open(os.path.join(self.folder, "ini.txt"), "wb") as f:
            f.write(ini)
        self.log = open(os.path.join(self.folder, "out.txt"), "w")
        env = dict(os.environ, VELMORA_REPORT_SHOWN="1")
        self.process = subprocess.Popen([VELMORA], cwd=self.folder, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.main = None
        self.game = None
        self.hidden = None  # the pixels of a cell not known yet

    def shown(self):
        with open(os.path.join(self.folder, "out.txt")) as f:
            return "main window shown" in f.read()

    def cells(self):
        """Each cell of the opponent's board as this copy's screen shows it:
        U not known yet, W water (a miss, or around a sunk ship), H hit."""
        width, _, pixels = grab(self.game)
        result = {}
        for x in range(1, 11):
            for y in range(1, 11):
                # The inside of the cell, clear of the dotted grid.
                inside = []
                for v in range(3, 22):
                    row = (BOARD_TOP + (y - 1) * CELL + v) * width
                    for u in range(3, 22):
                        i = (row + BOARD_LEFT + (x - 1) * CELL + u) * 3
                        inside.append((pixels[i], pixels[i + 1], pixels[i + 2]))
                if self.hidden is None:
                    self.hidden = inside  # every cell is unknown as the game starts
                water = sum(1 for rgb in inside if rgb == WATER)
                changed = sum(1 for a, b in zip(inside, self.hidden) if sum(abs(p - q) for p, q in zip(a, b)) > 60)
                # A miss is water with a small mark; a hit is a bead.
                if water > len(inside) * 0.6:
                    result[x, y] = "W"
                elif changed < len(inside) * 0.1:
                    result[x, y] = "U"
                else:
                    result[x, y] = "H"
        return result

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def answer_dialogs(copy, captions, until):
    """Enter in whichever of the dialogs is open, until `until` holds."""
    def step():
        if until():
            return True
        for caption in captions:
            for w in windows(copy.process.pid, "^" + caption + "$"):
                key(w, "Return")
        time.sleep(0.2)
        return until()
    return wait_for(20, step)


def set_up(copy, button):
    if not wait_for(20, copy.shown):
        fail(copy.name + ": the main window was not shown")
    copy.main = wait_for(10, lambda: (windows(copy.process.pid, "^Velmora$") or [None])[0])
    if not copy.main:
        fail(copy.name + ": no main window")
    click(copy.main, *button)
    game = lambda: (windows(copy.process.pid, "^Новая игра$") or [None])[0]
    if not answer_dialogs(copy, ["Ввод адреса:", "Имя игрока"], game):
        fail(copy.name + ": no game window after the dialogs")
    copy.game = game()


def place(copy, top):
    """Side by side on the screen (there is no window manager to do it), so
    that each copy's clicks reach its own window."""
    run("xdotool", "windowmove", "--sync", copy.game, "0", str(top), check=False)


def main():
    random.seed(20261218)
    port = 20000 + random.randrange(40000)
    header = b"//Configures (gamer name;ip;port)\r\n"
    host = Copy("Host", header + b"Host\r\n\r\n%d\r\n" % port)
    joiner = None
    try:
        set_up(host, (16 + 66, 296 + 15))  # «Предложить поиграть»
        place(host, 0)
        joiner = Copy("Guest", header + b"Guest\r\n127.0.0.1\r\n%d\r\n" % port)
        set_up(joiner, (192 + 64, 296 + 15))  # «Войти в игру»
        place(joiner, 480)
        for copy in (host, joiner):
            click(copy.game, 16 + 68, 288 + 15)   # «Сгенерировать»
            time.sleep(0.3)
            click(copy.game, 224 + 72, 288 + 15)  # «Начать»
        if not wait_for(20, lambda: all(width_of(c.game) == 850 for c in (host, joiner))):
            fail("the game did not start: the windows did not widen")
        time.sleep(0.5)

        shooter, other = host, joiner  # the host fires first
        clicks = sinkings = 0
        while clicks < MAX_CLICKS and (clicks < MIN_CLICKS or sinkings < MIN_SINKINGS):
            before = shooter.cells()
            unknown = [c for c, s in before.items() if s == "U"]
            if not unknown:
                fail(shooter.name + ": no unknown cell left on its screen")
            near_hit = [(x, y) for (x, y) in unknown
                        if any(before.get((x + dx, y + dy)) == "H" for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))]
            x, y = random.choice(near_hit or unknown)
            # The opponent's own turn may take a moment to reach this
            # copy; a click before it is refused with a beep and changes
            # nothing, so the click is repeated until the deadline.
            deadline = time.monotonic() + SHOT_DEADLINE
            after = before
            while after[x, y] == "U":
                if time.monotonic() > deadline:
                    fail("%s: the shot at (%d, %d), a cell its screen shows as unknown, was not taken within %g s "
                         "after %d clicks and %d sinkings" % (shooter.name, x, y, SHOT_DEADLINE, clicks, sinkings))
                click(shooter.game, BOARD_LEFT + (x - 1) * CELL + 12, BOARD_TOP + (y - 1) * CELL + 12)
                wait_for(1.0, lambda: shooter.cells()[x, y] != "U", step=0.1)
                after = shooter.cells()
            clicks += 1
            opened = sum(1 for c in unknown if after[c] != "U")
            if opened > 1:
                sinkings += 1  # the water around a sunk ship opened with it
            if sum(1 for s in after.values() if s == "H") == 20:
                print("fair copies: %s won after %d clicks" % (shooter.name, clicks))
                break
            if after[x, y] == "W":
                shooter, other = other, shooter
        if sinkings < MIN_SINKINGS:
            fail("only %d sinkings in %d clicks" % (sinkings, clicks))
        for copy in (host, joiner):
            if copy.process.poll() is not None:
                fail(copy.name + ": the program ended")
        print("fair copies: %d clicks, %d sinkings, every shot at an unknown cell taken" % (clicks, sinkings))
    finally:
        host.stop()
        if joiner:
            joiner.stop()


if __name__ == "__main__":
    main()
