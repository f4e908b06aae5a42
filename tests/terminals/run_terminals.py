#!/usr/bin/python3
"""The built programs in the real terminal emulators, each under its own Xvfb display.

In each terminal at 80 x 25, a shell stand-in (terminal_shell.py) records the terminal's
settings and the bytes of a few keys, then runs a program in the terminal's foreground. The
keys are typed with xdotool as a user types them (XTEST: the terminal cannot tell them from a
keyboard's), and everything is read back from screenshots of the terminal's window: the
characters by the glyphs the same terminal drew on the shell's page, the cursor by its shape
in its cell, the colours by their pixels, compared with patches of the same colours drawn
from the page in exact RGB, as 256-colour entries and as ANSI colours. After each ending the
shell checks what a user would find: the same settings, the same key bytes (keypad mode off),
and its page drawn exactly as before the program ran, cursor included.

A terminal that is not installed or cannot start here is reported as skipped with the
reason. The exit status is 1 when any check failed in a terminal that ran.
"""
import argparse
import fcntl
import select
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import traceback

import numpy as np

import screen_cells as sc
from screen_cells import distance, hex_colour

HERE = os.path.dirname(os.path.abspath(__file__))
SHELL = os.path.join(HERE, "terminal_shell.py")

# ---- what the programs show -------------------------------------------------------------

PROMPT = "                             Your answer is  "
LUBES_MENU = "    QAV's Papertrove                                  Oxbree MENU"
WORDS_MENU = "         QAV's Papertrove                      Lexplay MENU"
COLOURS_MENU = "                     QAV's Anthologium   Screen Colors MENU"
ARTICLE_12 = "   Oxbree began in 1967 in a rented machine shop in Pell Harbor, Minnesota."
SMALL_NOTICE = "Please make this window at least 80 x 25."
BREAK = "*Break*"
HIT_ANY_KEY = "Hit any key to return to system"
ENTRY_ALPHABET = set(PROMPT + "0123456789")

# The entry-line script: (label, xdotool key, line after it, cursor position, insert mode).
SCRIPT = [
    ("3", "3", "3", 1, False),
    ("4", "4", "34", 2, False),
    ("5", "5", "345", 3, False),
    ("Left", "Left", "345", 2, False),
    ("Left", "Left", "345", 1, False),
    ("Right", "Right", "345", 2, False),
    ("Home", "Home", "345", 0, False),
    ("End", "End", "345", 3, False),
    ("Home", "Home", "345", 0, False),
    ("Ins", "Insert", "345", 0, True),
    ("1", "1", "1345", 1, True),
    ("Del", "Delete", "145", 1, True),
    ("End", "End", "145", 3, False),
    ("Backspace", "BackSpace", "14", 2, False),
    ("space", "space", "14 ", 3, False),
    ("2", "2", "14 2", 4, False),
    ("2", "2", "14 22", 5, False),
    ("Ctrl+Left", "ctrl+Left", "14 22", 3, False),
    ("Ctrl+Left", "ctrl+Left", "14 22", 0, False),
    ("Ctrl+Right", "ctrl+Right", "14 22", 3, False),
    ("Ctrl+End", "ctrl+End", "14 ", 3, False),
    ("F1", "F1", "14 ", 3, False),
    ("Up", "Up", "14 ", 3, False),
    ("Esc", "Escape", "", 0, False),
    ("Tab", "Tab", "        ", 8, False),
    ("Esc", "Escape", "", 0, False),
    ("KP_1", "KP_1", "1", 1, False),
    ("KP_2", "KP_2", "12", 2, False),
    ("Right", "Right", "12 ", 3, False),
]
ENTER_KEY = ("KP_Enter", "KP_Enter")
# Keys whose bytes at the shell tell keypad-transmit mode (cursor and keypad application
# modes) from normal mode. Not a keypad digit: xdotool types those as the keypad key with
# Shift (NumLock is off on Xvfb), after which tmux sends the next keypad Enter as CR once and
# then as LF, the same with no program run in between.
PROBE_KEYS = ["Up", "KP_Enter"]

# CGA colours, and the entries of the 256-colour palette nearest them (computed here from the
# palette's cube and grey ramp, not taken from the programs).
CGA = {0: (0, 0, 0), 1: (0, 0, 0xAA), 6: (0xAA, 0x55, 0), 8: (0x55, 0x55, 0x55)}
ANSI_OF = {0: "40", 1: "44", 6: "43", 8: "100"}  # CGA 0-7 to ANSI 0,4,2,6,1,5,3,7; 8 bright


def palette256(i):
    if i < 16:
        return None
    if i < 232:
        i -= 16
        level = [0, 95, 135, 175, 215, 255]
        return (level[i // 36], level[i // 6 % 6], level[i % 6])
    v = 8 + 10 * (i - 232)
    return (v, v, v)


def nearest256(rgb):
    return min(range(16, 256), key=lambda i: distance(palette256(i), rgb))


PATCHES = [{"cga": c, "rgb": "48;2;%d;%d;%d" % CGA[c], "indexed": "48;5;%d" % nearest256(CGA[c]),
            "ansi": ANSI_OF[c]} for c in sorted(CGA)]
# (menu number, foreground, background, what is read: the ground or the text)
COLOUR_CHOICES = [("2", 0, 1, "ground"), ("13", 6, 0, "text"), ("8", 8, 0, "text")]

# ---- the terminals ------------------------------------------------------------------------


def xterm_host(cmd, tn="xterm-256color"):
    return ["xterm", "-tn", tn, "-geometry", "80x25", "-e"] + cmd


def vte_keys_left(work):
    """xfce4-terminal keeps F1 for its help, which would take the focus from it: given back to
    the programs, as a user who needs F1 does. No arguments: the setting is a file."""
    conf = os.path.join(work, "home", ".config", "xfce4", "terminal")
    os.makedirs(conf, exist_ok=True)
    with open(os.path.join(conf, "accels.scm"), "w") as f:
        f.write('(gtk_accel_path "<Actions>/terminal-window/contents" "")\n')
    return []


def multiplexer_cmd(name, shell, work):
    if name == "screen":
        conf = os.path.join(work, "screenrc")
        with open(conf, "w") as f:
            f.write("startup_message off\n")
        return ["screen", "-c", conf, "-S", "qavtest"] + shell
    conf = os.path.join(work, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g status off\n")
    return ["tmux", "-S", os.path.join(work, "tmux.sock"), "-f", conf, "new-session"] + shell


# name: (packages it needs, how it runs a command, what is said about where it runs)
TERMINALS = {
    "xterm": (["xterm"], lambda shell, work: ["xterm", "-geometry", "80x25", "-e"] + shell, ""),
    "st": (["st"], lambda shell, work: ["st", "-g", "80x25", "-e"] + shell, ""),
    # urxvt draws its cursor in its foreground colour, black by default: on the programs'
    # black screens nothing of it would show. Given the grey of st's and kitty's cursors.
    "urxvt": (["urxvt"], lambda shell, work: [
        "urxvt", "+sb", "-cr", "#cccccc", "-geometry", "80x25", "-e"] + shell,
        "cursor colour #cccccc"),
    "alacritty": (["alacritty"], lambda shell, work: [
        "alacritty", "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25",
        "-e"] + shell, ""),
    "kitty": (["kitty"], lambda shell, work: [
        "kitty", "--config", "NONE", "-o", "initial_window_width=80c",
        "-o", "initial_window_height=25c", "-o", "remember_window_size=no",
        "-o", "cursor_blink_interval=0"] + shell, ""),
    "screen": (["screen", "xterm"],
               lambda shell, work: xterm_host(multiplexer_cmd("screen", shell, work)),
               "in xterm -tn xterm-256color"),
    "tmux": (["tmux", "xterm"],
             lambda shell, work: xterm_host(multiplexer_cmd("tmux", shell, work)),
             "in xterm -tn xterm-256color"),
    # xterm as ssh leaves it: TERM=xterm (8 colours) and nothing that says it is xterm.
    "xterm-ssh": (["xterm", "env"], lambda shell, work: [
        "xterm", "-tn", "xterm", "-geometry", "80x25", "-e", "env", "-u", "XTERM_VERSION"] +
        shell, "TERM=xterm, XTERM_VERSION removed"),
    # PuTTY's terminal, which sets TERM=xterm as PuTTY on Windows does.
    "pterm": (["pterm"], lambda shell, work: ["pterm", "-geometry", "80x25", "-e"] + shell, ""),
    # mlterm draws black on white by default, and its underline cursor in black: on the
    # programs' black screens it would not show. White on black, as the others start.
    "mlterm": (["mlterm"], lambda shell, work: [
        "mlterm", "--geometry=80x25", "--sb=false", "--fg=white", "--bg=black", "-e"] +
        shell,
        "white on black"),
    # The desktops' own: a VTE terminal, and KDE's on X (not Wayland), each with a session bus.
    "xfce4-terminal": (["xfce4-terminal", "dbus-run-session"], lambda shell, work: [
        "dbus-run-session", "--", "xfce4-terminal", *vte_keys_left(work), "--disable-server", "--geometry=80x25",
        "--hide-menubar", "--hide-toolbar", "--hide-scrollbar", "-x"] + shell,
        "VTE, with a session bus"),
    "konsole": (["konsole", "dbus-run-session"], lambda shell, work: [
        "env", "QT_QPA_PLATFORM=xcb", "dbus-run-session", "--", "konsole", "--nofork",
        "--hide-menubar", "--hide-tabbar", "-p", "TerminalColumns=80", "-p",
        "TerminalRows=25", "-p", "ScrollBarPosition=2", "-p", "ShowTerminalSizeHint=false",
        "-e"] + shell,
        "QT_QPA_PLATFORM=xcb, with a session bus"),
}

# Terminals that draw one cursor whatever they are sent (PuTTY takes no DECSCUSR, though it
# goes by TERM=xterm, whose description has it): the insert cursor is not theirs to show.
NO_CURSOR_SHAPES = {"pterm": "PuTTY draws its own cursor, whatever DECSCUSR asks"}

# Checks that fail for a reason outside the programs, reported as known rather than failed,
# with the reason: the terminal cannot send the key, or the screenshots cannot be read there.
KNOWN = {
    ("pterm", "entry keys"): "PuTTY sends Ctrl+Left and Ctrl+Right as the arrows of the other "
                             "cursor mode, and nothing for Ctrl+End: no program can tell them",
    ("konsole", "entry keys"): "the glyph under konsole's block cursor is not read from its "
                               "screenshots",
    ("konsole", "insert cursor"): "the glyph under konsole's block cursor is not read from its "
                                  "screenshots",
}

# What the programs ask where a terminal's description leaves doubt (a 256-colour palette,
# 24-bit colour, the cursor style), each followed by DA1; asked here too, from the shell, so
# that the report says what each terminal answered.
QUESTIONS = ("\x1b]4;255;?\x07\x1b[38:2::170:85:0m\x1bP$qm\x1b\\\x1b[0m"
             "\x1bP+q524742\x1b\\\x1bP$q q\x1b\\\x1b[c")

# ---- a run in one terminal --------------------------------------------------------------

SCREEN = (1280, 800)  # each Xvfb display's size; every terminal's window fits in it
PAGE_DEADLINE = 15  # for the shell's page to settle reading as drawn, after its drawing


class Skip(Exception):
    pass


class Broken(Exception):
    """A check that cannot go on: the rest of this terminal's checks are not run."""


def wait(cond, seconds, what, step=0.02):
    """cond() until it returns something true, for at most `seconds`; None at the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        got = cond()
        if isinstance(got, np.ndarray) or got:
            return got
        if time.monotonic() > deadline:
            return None
        time.sleep(step)


class Session:
    """One terminal on its own Xvfb display, its shell stand-in, and what was learnt from the
    shell's page: the grid, the glyphs, the colour references."""

    def __init__(self, name, programs, work):
        self.name = name
        self.programs = programs
        self.work = work
        self.control = os.path.join(work, "control")
        os.makedirs(self.control)
        self.n = 0
        self.seen = 0
        self.events = {}
        self.xvfb = None
        self.term = None
        self.display = None
        self.window = None
        self.grid = None
        self.reader = None
        self.result = {"terminal": name, "where": TERMINALS[name][2]}
        self.failures = []
        self.t0 = time.monotonic()
        self.log_file = open(os.path.join(work, "log.txt"), "w")

    def note(self, what):
        self.log_file.write("%7.2f %s\n" % (time.monotonic() - self.t0, what))
        self.log_file.flush()

    # -- processes

    def start(self):
        packages, command, _ = TERMINALS[self.name]
        for p in packages + ["Xvfb", "xdotool", "import"]:
            if shutil.which(p) is None:
                raise Skip("%s is not installed" % p)
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
             "-noreset"], pass_fds=[w], stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work, "xvfb.log"), "w"), start_new_session=True)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([r], [], [], 0.5)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.strip():
            raise Skip("Xvfb did not start within 20 s")
        self.display = ":" + number.decode().strip()
        home = os.path.join(self.work, "home")
        run = os.path.join(self.work, "run")
        os.makedirs(home)
        os.makedirs(run, mode=0o700)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                    "DISPLAY": self.display, "LANG": "C.UTF-8", "XDG_RUNTIME_DIR": run,
                    "LIBGL_ALWAYS_SOFTWARE": "1", "SHELL": "/bin/sh", "USER": "qav",
                    "SCREENDIR": os.path.join(self.work, "screen")}
        shell = [sys.executable, SHELL, self.control]
        self.term_log = os.path.join(self.work, "terminal.log")
        self.term = subprocess.Popen(command(shell, self.work), env=self.env, cwd=self.work,
                                     stdout=open(self.term_log, "w"), stderr=subprocess.STDOUT,
                                     start_new_session=True)
        hello = wait(lambda: self.event(-1) or self.term.poll() is not None, 30,
                     "the shell in the terminal")
        tail = open(self.term_log, errors="replace").read()[-400:].strip()
        crash = os.path.join(self.control, "shell-error")
        if os.path.exists(crash):  # ours, not the terminal's
            raise Broken("the shell stand-in failed: " + open(crash).read())
        if not hello and os.path.exists(os.path.join(self.control, "shell-started")):
            raise Broken("the shell stand-in started but did not answer: " + tail)
        if self.term.poll() is not None:
            raise Skip("ended (status %s) without running its command: %s" % (
                self.term.poll(), tail or "nothing said"))
        if not hello:
            raise Skip("did not run its command within 30 s: %s" % (tail or "nothing said"))
        self.note("shell started")
        self.window = wait(self.find_window, 10, "the terminal's window")
        if not self.window:
            raise Skip("no window mapped within 10 s")
        self.xdo("windowfocus", "--sync", self.window)
        self.park_pointer()

    def park_pointer(self):
        """The pointer off the window, at the screen's far corner: over a window it may hover
        on something (konsole's toolbar buttons open tooltips over the first rows a moment
        later, at a time the load decides). The keys go to the focus, set above."""
        self.xdo("mousemove", "--sync", str(SCREEN[0] - 1), str(SCREEN[1] - 1))

    def stop(self):
        self.note("stop")
        if self.term is not None and self.term.poll() is None:
            try:
                self.command("exit", wait_s=5)
            except Exception:
                pass
            if wait(lambda: self.term.poll() is not None, 5, "the terminal to close") is None:
                os.killpg(self.term.pid, signal.SIGTERM)
                self.term.wait(5)
        if self.name == "tmux":
            subprocess.run(["tmux", "-S", os.path.join(self.work, "tmux.sock"), "kill-server"],
                           capture_output=True, timeout=10)
        if self.name == "screen":
            subprocess.run(["screen", "-S", "qavtest", "-X", "quit"], capture_output=True,
                           env=self.env, timeout=10)
        if self.xvfb is not None:
            os.killpg(self.xvfb.pid, signal.SIGTERM)
            self.xvfb.wait(5)
        self.note("stopped")

    def xdo(self, *args):
        out = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                             text=True, timeout=10)
        return out.stdout.strip()

    def find_window(self):
        ids = self.xdo("search", "--maxdepth", "1", "--onlyvisible", "--name", ".*").split()
        return ids[-1] if ids else None

    def geometry(self):
        out = self.xdo("getwindowgeometry", "--shell", self.window)
        g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(g["WIDTH"]), int(g["HEIGHT"])

    # -- the shell's steps

    def event(self, n):
        path = os.path.join(self.control, "events")
        if os.path.exists(path):
            with open(path) as f:
                lines = f.readlines()
            for line in lines[self.seen:]:
                if not line.endswith("\n"):
                    break
                e = json.loads(line)
                self.events.setdefault(e["n"], []).append(e)
                self.seen += 1
        got = self.events.get(n, [])
        for e in got:
            if "error" in e:
                raise Broken("the shell failed at step %d: %s" % (n, e["error"]))
        return got

    def send(self, op, **fields):
        self.note("step %d %s" % (self.n, op))
        fields["op"] = op
        n = self.n
        self.n += 1
        tmp = os.path.join(self.control, ".cmd.%d" % n)
        with open(tmp, "w") as f:
            json.dump(fields, f)
        os.rename(tmp, os.path.join(self.control, "cmd.%d" % n))
        return n

    def answer(self, n, key, seconds, what):
        got = wait(lambda: [e for e in self.event(n) if key in e], seconds, what)
        if not got:
            raise Broken("no %s within %.0f s" % (what, seconds))
        return got[0]

    def command(self, op, wait_s=20, **fields):
        n = self.send(op, **fields)
        got = wait(lambda: self.event(n), wait_s, op)
        if not got:
            raise Broken("the shell did not answer step %r within %.0f s" % (op, wait_s))
        return got[-1]

    # -- the screen

    def shot(self):
        out = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                             env=self.env, capture_output=True, timeout=10)
        if out.returncode != 0:
            raise Broken("no screenshot: %s" % out.stderr.decode(errors="replace").strip())
        return sc.from_ppm(out.stdout)

    def save(self, image, label):
        """The image as a PNG in the session's directory, for a reader of the report."""
        path = os.path.join(self.work, "%s.png" % label.replace(" ", "-"))
        h, w, _ = image.shape
        subprocess.run(["convert", "ppm:-", path], input=b"P6\n%d %d\n255\n" % (w, h) +
                       image.tobytes(), capture_output=True, timeout=20)
        return path

    def page_text(self):
        """The shell's page as it reads when drawn whole (terminal_shell.page_bytes), the
        cursor's cell (row 12, column 1) left out: a cursor drawn on a blank may read as a
        glyph (an underline as "_")."""
        printable = "".join(chr(c) for c in range(33, 127))
        rows = [""] * sc.ROWS
        rows[0] = "  " + self.name
        rows[2], rows[3] = printable[:80], printable[80:]
        rows[4], rows[5] = rows[2], rows[3]
        return rows

    def page_read(self, image, reader):
        rows, _ = reader.read_screen(image)
        if rows is None:
            return None
        rows[11] = rows[11][1:].rstrip()
        return rows

    def alike(self, a, b, grid):
        """Two screenshots alike but for the cursor's cell on the page, where a cursor may
        blink."""
        if a.shape != b.shape:
            return False
        diff = a != b
        diff[grid.y0 + 11 * grid.ch:grid.y0 + 12 * grid.ch, grid.x0:grid.x0 + grid.cw] = False
        return not diff.any()

    def settled_page(self, learn=False):
        """The shell's page once the terminal shows it settled and whole: two screenshots in a
        row alike, that read as the page was drawn. A terminal still painting, or something
        drawn over it for a while, is waited out; nothing is taken from a frame half drawn.
        With `learn`, the grid and the glyphs are found afresh in each candidate frame (the
        first page). (image, None), or at the deadline (last image, what was seen)."""
        deadline = time.monotonic() + PAGE_DEADLINE
        want = self.page_text()
        last, seen = None, "no screenshot"
        while True:
            image = self.shot()
            grid, reader = self.grid, self.reader
            if learn:
                try:
                    grid = sc.Grid.find(image)
                    reader = sc.Reader(grid, image)
                except ValueError as e:
                    grid, seen = None, "no grid: %s" % e
            if grid is not None and last is not None:
                if not self.alike(last, image, grid):
                    seen = "the screen still changing"
                else:
                    rows = self.page_read(image, reader)
                    if rows == want:
                        if learn:
                            self.grid, self.reader = grid, reader
                        return image, None
                    seen = ("the window is smaller than the grid" if rows is None else
                            "the page reading:\n" + show_rows(rows))
            last = image
            if time.monotonic() > deadline:
                self.note("page not settled: " + seen.splitlines()[0])
                return last, seen
            time.sleep(0.05)

    def page(self, label, when):
        """The shell's page: drawn, settled, and its cursor watched for a second, longer than
        any of the terminals' blink phases. The page before a program must read as drawn;
        after it, what the terminal shows at the deadline is the finding."""
        n = self.send("page", tag=self.name, patches=PATCHES)
        self.answer(n, "ok", 20, "page drawn")
        image, seen = self.settled_page()
        if seen is not None:
            self.save(image, "%s page %s" % (label, when))
            if when == "before":
                raise Broken("the shell's page did not settle reading as drawn within %d s "
                             "before the program; seen: %s" % (PAGE_DEADLINE, seen))
        shapes = []
        for _ in range(10):
            t0 = time.monotonic()
            shapes.append(self.cursor_at(self.shot(), 12, 1))
            time.sleep(max(0.0, 0.1 - (time.monotonic() - t0)))
        return image, cursor_summary(shapes)

    def cursor_at(self, image, row, col):
        return self.reader.read_cell(self.grid.cells(image)[row - 1], col)[1]

    def calibrate(self):
        n = self.send("page", tag=self.name, patches=PATCHES)
        self.answer(n, "ok", 20, "page drawn")

        image, seen = self.settled_page(learn=True)
        if seen is not None:
            self.save(image, "calibration")
            raise Broken("the shell's first page did not settle reading as drawn within %d s "
                         "in a %dx%d window; seen: %s" % (PAGE_DEADLINE, image.shape[1],
                                                          image.shape[0], seen))
        self.page_rows, _ = self.reader.read_screen(image)
        self.save(image, "page")
        refs = {}
        for i, p in enumerate(PATCHES):
            col = 1 + 3 * i
            refs[p["cga"]] = {kind: sc.cell_colour(self.grid, image, row, col)
                              for row, kind in ((8, "24-bit"), (9, "256"), (10, "ANSI"))}
        self.refs = refs
        self.truecolour = all(distance(refs[c]["24-bit"], CGA[c]) <= 3 for c in CGA)
        size = self.command("size")
        self.result["grid"] = repr(self.grid)
        self.result["size"] = "%dx%d" % (size["cols"], size["rows"])
        self.result["shows 24-bit"] = self.truecolour
        self.result["references"] = {str(c): {k: hex_colour(v) for k, v in r.items()}
                                     for c, r in refs.items()}
        if (size["rows"], size["cols"]) != (25, 80):
            raise Broken("the terminal is %dx%d, not 80x25" % (size["cols"], size["rows"]))

    # -- keys

    def type(self, *keys):
        self.note("type " + " ".join(keys))
        self.xdo("key", "--delay", "20", *keys)

    def record_keys(self, keys, keypad):
        n = self.send("keys", count=len(keys), keypad=keypad)
        self.answer(n, "ready", 20, "the key recorder")
        typed = []
        for k in keys:
            typed += [k, "z"]
        self.type(*typed)
        got = self.answer(n, "keys", 30, "the recorded keys")["keys"]
        return {k: (bytes.fromhex(h).decode("latin-1") if h is not None else None)
                for k, h in zip(keys, got)}

    # -- a program run, with what the shell finds before and after it

    def program(self, label, argv, body, unset=(), set_env=None):
        before = self.command("stty")["stty"]
        probe_before = self.record_keys(PROBE_KEYS, keypad=False)
        page_before, cursor_before = self.page(label, "before")
        n = self.send("run", argv=argv, unset=list(unset), set=set_env or {},
                      cwd=self.work)
        pid = self.answer(n, "pid", 20, "the program's start")["pid"]
        outcome = {}
        try:
            body(pid, outcome)
        except Broken as e:
            outcome["broken"] = str(e)
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        status = self.answer(n, "status", 20, "the program's end")["status"]
        if "broken" in outcome:
            # killed: what it leaves says nothing of its endings
            return outcome, {"status": status, "not measured": "the program was killed"}
        after = self.command("stty")["stty"]
        probe_after = self.record_keys(PROBE_KEYS, keypad=False)
        page_after, cursor_after = self.page(label, "after")
        ending = {
            "status": status,
            "stty": "same" if after == before else "%s -> %s" % (before, after),
            "keys": "same" if probe_after == probe_before else "%r -> %r" % (probe_before,
                                                                             probe_after),
            "cursor": cursor_after if cursor_after == cursor_before else "%s -> %s" % (
                cursor_before, cursor_after),
            "page": self.page_difference(page_before, page_after),
        }
        if ending["page"] != "same":
            self.save(page_before, "%s page before" % label)
            self.save(page_after, "%s page after" % label)
        self.result.setdefault("probe", {k: v for k, v in probe_before.items()})
        return outcome, ending

    def page_difference(self, a, b):
        if a.shape != b.shape:
            return "window %dx%d -> %dx%d" % (a.shape[1], a.shape[0], b.shape[1], b.shape[0])
        g = self.grid
        cells_a, cells_b = g.cells(a), g.cells(b)
        differ = [(r + 1, c + 1) for r in range(sc.ROWS) for c in range(sc.COLS)
                  if (r, c) != (11, 0) and (cells_a[r, c] != cells_b[r, c]).any()]
        if not differ:
            return "same"
        ra, _ = self.reader.read_screen(a)
        rb, _ = self.reader.read_screen(b)
        return "%d cells differ, first at row %d column %d (%r -> %r)" % (
            len(differ), differ[0][0], differ[0][1], ra[differ[0][0] - 1],
            rb[differ[0][0] - 1])

    def screen(self, image=None):
        image = self.shot() if image is None else image
        if not self.grid.fits(image):
            return None, None
        return self.reader.read_screen(image)

    def wait_rows(self, test, seconds, what):
        """The screen's rows once test(rows) holds on two screenshots in a row that read
        alike: a frame the terminal is still painting is not taken for what it shows (a menu
        half drawn is no page to press a key on)."""
        last = [None]

        def look():
            rows, cursor = self.screen()
            before, last[0] = last[0], rows
            return (rows is not None and before is not None and rows_alike(rows, before) and
                    test(rows) and test(before) and rows)

        got = wait(look, seconds, what, step=0.05)
        if not got:
            raise Broken("%s not seen settled within %.0f s; the screen shows:\n%s" % (
                what, seconds, show_rows(last[0])))
        return got

    def first_screen(self):
        """The program's first frame: anything but the shell's page."""
        return self.wait_rows(lambda r: r != self.page_rows and any(x.strip() for x in r), 10,
                              "the program's first screen")

    def to_menu(self, title):
        """Past the opening pages, a key each, to the menu."""
        self.first_screen()
        for _ in range(4):
            rows = self.wait_rows(lambda r: any(x.strip() for x in r), 10, "a screen")
            if title in rows:
                return rows
            self.type("space")
            self.wait_rows(lambda r, before=rows: r != before, 10, "the next page")
        return self.wait_rows(lambda r: title in r, 10, "the menu " + title.strip())


def cursor_summary(shapes):
    kinds = sorted(set(s or "none" for s in shapes))
    if kinds == ["none"]:
        return "hidden"
    shown = [k for k in kinds if k != "none"]
    if len(kinds) == 1:
        return "steady " + kinds[0]
    return "blinking " + "/".join(shown) if "none" in kinds else "/".join(shown)


def rows_alike(a, b):
    """Two readings of a screen the same but for at most one cell: a blinking cursor's, which
    may read as a glyph in one phase (an underline on a blank as "_") and a blank in the
    other. A screen still being painted differs in more."""
    differ = 0
    for x, y in zip(a, b):
        x, y = x.ljust(sc.COLS), y.ljust(sc.COLS)
        differ += sum(p != q for p, q in zip(x, y))
        if differ > 1:
            return False
    return len(a) == len(b)


def show_rows(rows):
    if rows is None:
        return "    (the window is smaller than 80x25 cells)"
    return "\n".join("    %2d|%s" % (i + 1, r) for i, r in enumerate(rows) if r.strip())


# ---- the checks -------------------------------------------------------------------------


def entry_row(rows):
    for i, r in enumerate(rows):
        if r.startswith(PROMPT.rstrip()):
            return i + 1
    return None


def check_entry(s):
    """The entry-line script in QAVLUBES, the line and cursor after each key, the article
    that opens; the exit entry (30) at the end."""
    steps = []
    shapes = {"overwrite": set(), "insert": set()}
    article = {}

    def body(pid, outcome):
        rows = s.to_menu(LUBES_MENU)
        row = entry_row(rows)
        if row is None:
            raise Broken("no prompt on the menu:\n" + show_rows(rows))
        state = ("", 0, False)
        observe = lambda: s.reader.read_row(s.shot(), row, ENTRY_ALPHABET)

        def look(line, pos):
            """(the line reads right, the cursor cells, the cursor cell wanted)"""
            text, cursor = observe()
            return text.rstrip() == (PROMPT + line).rstrip(), cursor, len(PROMPT) + 1 + pos

        def settled(line, pos):
            ok, cursor, col = look(line, pos)
            return cursor[col] if ok and list(cursor) == [col] else None

        def held(line, pos):
            """A key that changes nothing: the line is watched for a second (longer than a
            cursor blink), it must stay and show its cursor where it was."""
            shape, deadline = None, time.monotonic() + 1.0
            while time.monotonic() < deadline:
                ok, cursor, col = look(line, pos)
                if not ok or not set(cursor) <= {col}:
                    return None
                shape = cursor.get(col, shape)
            return shape

        shape = wait(lambda: settled("", 0), 5, "the empty entry line")
        if shape:
            shapes["overwrite"].add(shape)
        for label, key, line, pos, insert in SCRIPT:
            s.type(key)
            if (line, pos) == state[:2]:
                shape = held(line, pos)
            else:
                shape = wait(lambda: settled(line, pos), 5, "line %r" % line)
            if shape:
                shapes["insert" if insert else "overwrite"].add(shape)
                steps.append((label, True, ""))
            else:
                text, cursor = observe()
                steps.append((label, False, "line %r cursor %s, wanted %r cursor %d" % (
                    text[len(PROMPT):].rstrip(), {c - len(PROMPT) - 1: k for c, k in
                                                  cursor.items()}, line, pos)))
            state = (line, pos, insert)
        s.type(ENTER_KEY[1])
        try:
            s.wait_rows(lambda r: ARTICLE_12 in r, 5, "article 12 after KP_Enter")
            steps.append((ENTER_KEY[0], True, ""))
        except Broken:
            text, cursor = observe()
            steps.append((ENTER_KEY[0], False, "no article within 5 s; line %r cursor %s" % (
                text[len(PROMPT):].rstrip(), sorted(c - len(PROMPT) - 1 for c in cursor))))
            s.save(s.shot(), "after KP_Enter")
            s.type("Return")  # the line is still there: the main Enter takes it
            s.wait_rows(lambda r: ARTICLE_12 in r, 5, "article 12 after Return")
        article["opened"] = True
        for _ in range(4):
            rows = s.screen()[0]
            if LUBES_MENU in rows:
                break
            s.type("space")
            s.wait_rows(lambda r, before=rows: r != before, 10, "the article's next page")
        s.wait_rows(lambda r: LUBES_MENU in r, 10, "the menu after the article")
        s.type("3", "0", "Return")

    outcome, ending = s.program("exit", [s.programs["QAVLUBES"]], body)
    return steps, shapes, article, outcome, ending


def alive(pid):
    return os.path.exists("/proc/%d" % pid)


def waiting_in(pid):
    """Where in the kernel the process sleeps (its wchan): "do_sys_poll" waiting for input,
    "hrtimer_nanosleep" in a pause; "" once it has ended."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def waits_for_input(pid):
    return "poll" in waiting_in(pid) or "select" in waiting_in(pid)


def check_break(s):
    def body(pid, outcome):
        s.to_menu(LUBES_MENU)
        s.type("ctrl+c")
        rows = s.wait_rows(lambda r: any(BREAK in x for x in r) and
                           any(HIT_ANY_KEY in x for x in r), 5, BREAK + " and " + HIT_ANY_KEY)
        outcome["shown"] = [x for x in rows if BREAK in x or HIT_ANY_KEY in x]
        # A key that comes within a moment of the question is taken as typed before it and
        # dropped: the key is typed once the program waits for it, and that one key ends it.
        if not wait(lambda: waits_for_input(pid), 10, "the program waiting for a key"):
            raise Broken("the program did not wait for a key within 10 s of showing %r "
                         "(it waits in %s)" % (HIT_ANY_KEY, waiting_in(pid)))
        s.type("space")
        if not wait(lambda: not alive(pid), 10, "the program's end after a key"):
            raise Broken("the program did not end within 10 s of a key typed while it waited "
                         "for one (it waits in %s)" % waiting_in(pid))
        outcome["keys to end"] = 1

    return s.program("break", [s.programs["QAVLUBES"]], body)


def check_sigterm(s):
    def body(pid, outcome):
        s.to_menu(LUBES_MENU)
        os.kill(pid, signal.SIGTERM)

    return s.program("sigterm", [s.programs["QAVLUBES"]], body)


OXBREE_PAGE_1 = "   Oxbree began in 1967 in a rented machine shop in Pell Harbor, Minnesota."
OXBREE_PAGE_2 = "           Today Oxbree makes a full line of synthetic oils, gear lubes,"


def check_click(s):
    """The pointer, clicked with xdotool as a user clicks (XTEST): "12." opens its article, a
    double click at its footer turns one page, a click there the next, "30." ends."""
    def click(row, col, repeat=1):
        g = s.grid
        x, y = g.x0 + (col - 1) * g.cw + g.cw // 2, g.y0 + (row - 1) * g.ch + g.ch // 2
        s.note("click row %d column %d x%d" % (row, col, repeat))
        s.xdo("mousemove", "--window", s.window, str(x), str(y))
        s.xdo("click", "--repeat", str(repeat), "--delay", "80", "1")

    def at(rows, text):
        for i, r in enumerate(rows):
            if text in r:
                return i + 1, r.index(text) + 1
        raise Broken("%r not on the screen:\n%s" % (text, show_rows(rows)))

    def body(pid, outcome):
        rows = s.to_menu(LUBES_MENU)
        click(*at(rows, "12. History of Oxbree"))
        s.wait_rows(lambda r: OXBREE_PAGE_1 in r, 5, "the article's first page")
        outcome["entry"] = True
        time.sleep(0.7)  # past the double-click time
        click(3, 40, repeat=2)
        s.wait_rows(lambda r: OXBREE_PAGE_2 in r, 5, "its second page")
        time.sleep(1.0)
        rows = s.wait_rows(lambda r: any(x.strip() for x in r), 5, "a screen")
        if OXBREE_PAGE_2 not in rows:
            raise Broken("the double click turned more than one page:\n" + show_rows(rows))
        outcome["double click"] = "one page"
        click(20, 5)
        rows = s.wait_rows(lambda r: LUBES_MENU in r and entry_row(r), 5, "the menu again")
        outcome["footer"] = True
        time.sleep(0.7)
        click(*at(rows, "30. Exit to DOS"))

    return s.program("click", [s.programs["QAVLUBES"]], body)


def pty_size(pid):
    fd = os.open("/proc/%d/fd/0" % pid, os.O_RDWR | os.O_NOCTTY)
    try:
        rows, cols, _, _ = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
    finally:
        os.close(fd)
    return cols, rows


def check_resize(s):
    def body(pid, outcome):
        s.to_menu(LUBES_MENU)
        width, height = s.geometry()
        small = (width - 20 * s.grid.cw, height - 5 * s.grid.ch)
        s.xdo("windowsize", s.window, str(small[0]), str(small[1]))
        got = wait(lambda: pty_size(pid) == (60, 20), 10, "the terminal at 60x20")
        if not got:
            raise Broken("the terminal did not become 60x20 (it is %dx%d)" % pty_size(pid))
        image = wait(lambda: notice_shown(s), 10, "the notice", step=0.05)
        outcome["notice"] = image is not None
        s.xdo("windowsize", s.window, str(width), str(height))
        if not wait(lambda: pty_size(pid) == (80, 25), 10, "the terminal at 80x25"):
            raise Broken("the terminal did not come back to 80x25 (it is %dx%d)" % pty_size(pid))
        s.wait_rows(lambda r: LUBES_MENU in r and entry_row(r), 10, "the menu back at 80x25")
        outcome["menu back"] = True
        s.type("3", "0", "Return")

    return s.program("resize", [s.programs["QAVLUBES"]], body)


def notice_shown(s):
    """The too-small notice, read at 60 x 20 with the glyphs learnt at 80 x 25."""
    image = s.shot()
    rows, _ = s.reader.read_screen(image, rows=20, cols=60)
    return image if rows and any(SMALL_NOTICE in r for r in rows) else None


def classify(s, cga, seen):
    """Which of the terminal's own renderings of the colour the program's pixels are: the
    nearest of the page's patches (two when the terminal shows them alike), if within 8."""
    near = {k: distance(v, seen) for k, v in s.refs[cga].items()}
    best = min(near.values())
    return [k for k, d in near.items() if d <= 8 and d == best]


def check_colours(s, truecolor):
    label = "colours COLORTERM=truecolor" if truecolor else "colours no COLORTERM"
    measured = []

    def body(pid, outcome):
        s.first_screen()
        s.wait_rows(lambda r: WORDS_MENU in r, 10, "the Lexplay menu")
        s.type("2", "8", "Return")
        s.wait_rows(lambda r: COLOURS_MENU in r and entry_row(r), 10, "the Screen Colors menu")
        rows = s.screen()[0]
        prompt = entry_row(rows)
        colours = lambda image: sc.screen_colours(s.grid, image, skip_row=prompt)
        previous = colours(s.shot())
        for number, fg, bg, part in COLOUR_CHOICES:
            s.type(*number, "Return")

            def redrawn():
                image = s.shot()
                now = colours(image)
                rows, _ = s.reader.read_screen(image)
                if now != previous and COLOURS_MENU in rows and entry_row(rows) == prompt:
                    return now
                return None

            got = wait(redrawn, 10, "the menu redrawn in Color %d, %d" % (fg, bg), step=0.05)
            if not got:
                raise Broken("the menu was not redrawn after %s" % number)
            # the same colours once more: the frame was painted whole
            stable = wait(lambda: colours(s.shot()) == got and got, 5,
                          "the colours to settle")
            ground, text = stable or got
            previous = (ground, text)
            cga = bg if part == "ground" else fg
            seen = ground if part == "ground" else text
            measured.append({"choice": "Color %d, %d" % (fg, bg), "part": part,
                             "cga": cga, "seen": hex_colour(seen), "is": classify(s, cga, seen),
                             "other": hex_colour(text if part == "ground" else ground)})
        s.type("3", "0", "Return")

    unset = ["COLORTERM"]
    set_env = {"COLORTERM": "truecolor"} if truecolor else {}
    outcome, ending = s.program(label, [s.programs["QAVWORDS"]], body, unset=unset,
                                set_env=set_env)
    return measured, outcome, ending


def colour_verdict(s, m, truecolor):
    """The CGA colour, exactly where the terminal shows exact colours and the program was told
    it may use them; else the nearest 256-colour entry. Never the ANSI colour, which each
    terminal's theme chooses (xterm's brown is yellow)."""
    if truecolor and s.truecolour:
        return "24-bit" in m["is"]
    return "256" in m["is"] or (s.truecolour and "24-bit" in m["is"])


def run_terminal(name, programs, work):
    """Each check in a terminal of its own, started afresh: every ending is measured against
    the terminal as its user had it, not as the previous check left it."""
    r = {"terminal": name, "where": TERMINALS[name][2], "endings": {}}
    failures = []
    checks = [("exit (30)", "entry", 0), ("break", check_break, 0),
              ("SIGTERM", check_sigterm, -signal.SIGTERM), ("resize", check_resize, 0),
              ("colours plain", False, 0), ("colours truecolor", True, 0)]
    if name == "xterm":
        checks.append(("click", check_click, 0))
    for i, (key, check, status) in enumerate(checks):
        started = time.monotonic()
        s = Session(name, programs, os.path.join(work, key.split()[-1].strip("()")))
        try:
            s.start()
        except Skip as e:
            s.stop()
            if i == 0:
                r["skipped"] = str(e)
                return r
            failures.append("%s: the terminal did not start again: %s" % (key, e))
            continue
        try:
            s.calibrate()
            if i == 0:
                r["env"] = {k: v for k, v in s.command("env")["env"].items()
                            if k in ("TERM", "COLORTERM", "XTERM_VERSION", "KITTY_WINDOW_ID",
                                     "ALACRITTY_WINDOW_ID", "VTE_VERSION", "TMUX", "STY")}
                r.update(s.result)
                r["answers"] = s.command("ask", questions=QUESTIONS.encode().hex()).get("reply")
                r["keys in keypad mode"] = s.record_keys(
                    [k for _, k, *_ in SCRIPT] + [ENTER_KEY[1]], keypad=True)
            if check == "entry":
                steps, shapes, article, outcome, ending = check_entry(s)
                r["entry"] = steps
                r["cursor shapes"] = {k: sorted(v) for k, v in shapes.items()}
                r["article"] = article.get("opened", False)
                r["probe"] = s.result.get("probe")
            elif isinstance(check, bool):
                measured, outcome, ending = check_colours(s, check)
                r[key] = [dict(m, ok=colour_verdict(s, m, check)) for m in measured]
            else:
                outcome, ending = check(s)
            r["endings"][key] = (ending, outcome, status)
            if "broken" in outcome:
                failures.append("%s: %s" % (key, outcome["broken"]))
        except Broken as e:
            failures.append("%s: %s" % (key, e))
        except Exception:
            failures.append("%s: %s" % (key, traceback.format_exc()))
        finally:
            s.stop()
            r.setdefault("seconds", {})[key] = round(time.monotonic() - started, 1)
    r["broken"] = failures
    return r


# ---- the report -------------------------------------------------------------------------


def verdicts(r):
    """(column, passed, text) for the matrix; also every failure named."""
    out = []
    if "entry" in r:
        bad = [(label, why) for label, ok, why in r["entry"] if not ok]
        out.append(("entry keys", not bad and r.get("article"),
                    "%d/%d" % (len(r["entry"]) - len(bad), len(r["entry"])) +
                    "".join("; %s: %s" % b for b in bad)))
    if "cursor shapes" in r:
        cs = r["cursor shapes"]
        shown = "overwrite %s, insert %s" % (
            "/".join(cs["overwrite"]) or "-", "/".join(cs["insert"]) or "-")
        if r["terminal"] in NO_CURSOR_SHAPES:
            ok = cs["overwrite"] == cs["insert"] and len(cs["insert"]) == 1
            shown += " (no shapes: %s)" % NO_CURSOR_SHAPES[r["terminal"]]
        else:
            ok = cs["overwrite"] == ["underline"] and cs["insert"] == ["block"]
        out.append(("insert cursor", ok, shown))
    for key, title in (("plain", "colours"), ("truecolor", "COLORTERM=truecolor")):
        ms = r.get("colours " + key)
        if ms is None:
            continue
        ok = all(m["ok"] for m in ms) and len(ms) == len(COLOUR_CHOICES)
        out.append((title, ok, ", ".join("%s %s %s (%s)" % (
            m["choice"], m["part"], m["seen"], "/".join(m["is"]) or "no reference")
            for m in ms)))
    for key, (e, outcome, status) in r.get("endings", {}).items():
        if "not measured" in e:
            out.append(("ending " + key, False, "not measured: " +
                        outcome["broken"].splitlines()[0]))
            continue
        problems = [k + " " + str(e[k]) for k in ("stty", "keys", "page") if e[k] != "same"]
        if "->" in e["cursor"]:
            problems.append("cursor " + e["cursor"])
        if e["status"] != status:
            problems.append("status %s (wanted %s)" % (e["status"], status))
        if "broken" in outcome:
            problems.append(outcome["broken"].splitlines()[0])
        if key == "resize" and not outcome.get("notice"):
            problems.append("no notice at 60x20")
        out.append(("ending " + key, not problems, "; ".join(problems) or "as before"))
    return out


def printable(text):
    """A terminal's answers with ESC, BEL and the rest shown by name."""
    names = {"\x1b": "ESC ", "\x07": " BEL", "\x1b\\": " ST"}
    out = text.replace("\x1b\\", names["\x1b\\"]).replace("\x07", names["\x07"])
    return out.replace("\x1b", names["\x1b"]) or "nothing"


def known(r, checks):
    """The checks, with a failure that KNOWN explains marked "known" and its reason added."""
    out = []
    for column, ok, text in checks:
        reason = KNOWN.get((r["terminal"], column))
        if not ok and reason:
            ok, text = "known", text + " (known: %s)" % reason
        out.append((column, ok, text))
    return out


def report(results, out):
    failed = False
    lines = []
    for r in results:
        head = r["terminal"] + (" (%s)" % r["where"] if r["where"] else "")
        if "skipped" in r:
            lines.append("%s: SKIPPED: %s" % (head, r["skipped"]))
            continue
        env = r.get("env", {})
        lines.append("%s: TERM=%s COLORTERM=%s, %s, exact colours %s" % (
            head, env.get("TERM"), env.get("COLORTERM", "(unset)"), r.get("grid"),
            "shown" if r.get("shows 24-bit") else "not shown"))
        for column, ok, text in known(r, verdicts(r)):
            failed |= not ok
            lines.append("  %-26s %s  %s" % (column, ok if ok == "known" else
                                              "pass" if ok else "FAIL", text))
        for b in r.get("broken", []):
            failed = True
            lines.append("  BROKEN: " + b.replace("\n", "\n    "))
        if r.get("answers") is not None:
            lines.append("  answered: " + printable(r["answers"]))
        if r.get("probe"):
            lines.append("  keys at the shell: " + ", ".join(
                "%s %r" % kv for kv in r["probe"].items()))
        if "seconds" in r:
            lines.append("  seconds: " + ", ".join("%s %s" % kv for kv in r["seconds"].items()))
        if "keys in keypad mode" in r:
            lines.append("  keys in keypad-transmit mode: " + ", ".join(
                "%s %r" % kv for kv in r["keys in keypad mode"].items()))
    print("\n".join(lines), file=out)
    print(matrix(results), file=out)
    return failed


def matrix(results):
    """One line a terminal: each column passed, failed or was not measured."""
    columns = ["entry keys", "insert cursor", "colours", "COLORTERM=truecolor",
               "ending exit (30)", "ending break", "ending SIGTERM", "ending resize",
               "ending colours plain", "ending colours truecolor"]
    heads = ["keys", "cursor", "colours", "truecolor", "exit", "break", "SIGTERM", "resize",
             "exit*", "exit**"]
    out = ["%-10s " % "" + " ".join("%-9s" % h for h in heads)]
    for r in results:
        if "skipped" in r:
            out.append("%-10s skipped: %s" % (r["terminal"], r["skipped"]))
            continue
        got = {c: ok for c, ok, _ in known(r, verdicts(r))}
        out.append("%-10s " % r["terminal"] + " ".join(
            "%-9s" % ({True: "pass", False: "FAIL", "known": "known"}.get(got.get(c), "-"))
            for c in columns))
    out.append("(exit*, exit**: the exit entry after the colour checks, without and with "
               "COLORTERM=truecolor)")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True, help="the build directory with the programs")
    ap.add_argument("--only", action="append", help="only this terminal (repeatable)")
    ap.add_argument("--json", help="write the results here")
    ap.add_argument("--keep", help="keep screenshots and logs under this directory")
    args = ap.parse_args()
    programs = {p: os.path.abspath(os.path.join(args.build, p)) for p in ("QAVLUBES", "QAVWORDS")}
    for p in programs.values():
        if not os.access(p, os.X_OK):
            sys.exit("no program %s: build first" % p)
    names = args.only or list(TERMINALS)
    base = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="qav-terminals-"))
    os.makedirs(base, exist_ok=True)
    results = {}
    started = time.monotonic()

    def one(name):
        work = os.path.join(base, name)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        results[name] = run_terminal(name, programs, work)

    threads = [threading.Thread(target=one, args=(n,)) for n in names]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ordered = [results[n] for n in names]
    failed = report(ordered, sys.stdout)
    skipped = sum("skipped" in r for r in ordered)
    print("%d terminals in %.0f s: %d measured, %d skipped" % (
        len(names), time.monotonic() - started, len(names) - skipped, skipped))
    if skipped == len(names):
        print("nothing was measured: that is no pass")
        failed = True
    if args.json:
        with open(args.json, "w") as f:
            json.dump(ordered, f, indent=1, default=str)
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
