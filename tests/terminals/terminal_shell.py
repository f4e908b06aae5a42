#!/usr/bin/env python3
"""The shell side of the real-terminal tests: runs as the command of a terminal emulator and
does, one step at a time, what the driver asks through files in a control directory.

It stands where a user's shell stands: it records the terminal settings (stty -g) and the
bytes the terminal sends for a few keys, shows a page the driver reads back from a screenshot,
and runs a program in the foreground of the terminal, exactly as a shell would (same process
group, same descriptors, the environment it was given plus or minus a few variables).

Steps are files cmd.<n> (JSON, written whole by rename); each answer is one JSON line with the
same n appended to the file "events". Every wait has a deadline.
"""
import fcntl
import json
import os
import re
import select
import struct
import subprocess
import sys
import termios
import time
import tty

IDLE_DEADLINE = 300.0  # no step from the driver for this long: the driver is gone
KEY_DEADLINE = 20.0  # a key the driver types reaches us within this
SENTINEL = b"z"  # typed after each recorded key; no key sequence of the script holds it

control = sys.argv[1]
tty_fd = sys.stdin.fileno()
# First of all, so that the driver can tell a terminal that ran nothing from a shell that failed.
open(os.path.join(control, "shell-started"), "w").close()


def emit(n, **fields):
    fields["n"] = n
    with open(os.path.join(control, "events"), "a") as f:
        f.write(json.dumps(fields) + "\n")


def next_command(n):
    path = os.path.join(control, "cmd.%d" % n)
    deadline = time.monotonic() + IDLE_DEADLINE
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise SystemExit("no step %d from the driver within %.0f s" % (n, IDLE_DEADLINE))
        time.sleep(0.01)
    with open(path) as f:
        return json.load(f)


def write_all(data):
    while data:
        data = data[os.write(sys.stdout.fileno(), data):]


class Raw:
    """Raw mode for our own reads, the settings given back exactly as found."""

    def __enter__(self):
        self.saved = termios.tcgetattr(tty_fd)
        tty.setraw(tty_fd, termios.TCSANOW)
        return self

    def __exit__(self, *exc):
        termios.tcsetattr(tty_fd, termios.TCSANOW, self.saved)


# DA1's answer, which ends a terminal's answers to the questions before it.
DA1_ANSWER = re.compile(rb"\x1b\[\?[0-9;]*c$")
ASK_DEADLINE = 3


def read_until(stop, deadline_s):
    data = b""
    deadline = time.monotonic() + deadline_s
    while not data.endswith(stop):
        left = deadline - time.monotonic()
        if left <= 0:
            return data, False
        ready, _, _ = select.select([tty_fd], [], [], left)
        if ready:
            chunk = os.read(tty_fd, 1)
            if not chunk:
                return data, False
            data += chunk
    return data[: -len(stop)], True


def page_bytes(tag, patches):
    """The page the driver reads: glyphs to learn, the grid corners, colour patches, and the
    cursor parked on a blank cell of row 12 where its shape and visibility can be seen."""
    out = b"\x1b[H\x1b[2J"
    out += b"\x1b[1;1H\x1b[7m \x1b[m " + tag.encode()
    printable = bytes(range(33, 127))
    for row, attr in ((3, b""), (5, b"\x1b[1m")):
        out += b"\x1b[%d;1H" % row + attr + printable[:80] + b"\x1b[m"
        out += b"\x1b[%d;1H" % (row + 1) + attr + printable[80:] + b"\x1b[m"
    # Colour patches, the driver's references as background SGR codes, two blank cells each:
    # row 8 the exact colours (48;2), row 9 the 256-colour entries, row 10 the ANSI colours.
    for row, key in ((8, "rgb"), (9, "indexed"), (10, "ansi")):
        out += b"\x1b[%d;1H" % row
        for p in patches:
            out += b"\x1b[" + p[key].encode() + b"m  \x1b[m "
    out += b"\x1b[25;80H\x1b[7m \x1b[m"
    out += b"\x1b[12;1H"
    return out


def step(n, cmd):
    op = cmd["op"]
    if op == "page":
        # The terminal's answer to a cursor position request comes after it has taken in all
        # of the page: from then on only its painting is left, which the driver polls for.
        with Raw():
            write_all(page_bytes(cmd["tag"], cmd["patches"]) + b"\x1b[6n")
            reply, ok = read_until(b"R", KEY_DEADLINE)
            # the cursor back where the page put it: the report may come from a multiplexer
            write_all(b"\x1b[12;1H")
        emit(n, ok=ok, reply=reply.decode("latin-1"))
    elif op == "ask":
        # The questions, then whatever comes back until DA1's answer ends it (CSI ? ... c),
        # or the deadline: a terminal that answers nothing says so by the empty reply.
        with Raw():
            write_all(bytes.fromhex(cmd["questions"]))
            reply, ok = b"", True
            while ok and not DA1_ANSWER.search(reply):
                more, ok = read_until(b"c", ASK_DEADLINE)
                reply += more + (b"c" if ok else b"")
        emit(n, reply=reply.decode("latin-1"), complete=ok)
    elif op == "stty":
        out = subprocess.run(["stty", "-g"], stdin=tty_fd, capture_output=True, text=True)
        emit(n, stty=out.stdout.strip(), rc=out.returncode)
    elif op == "size":
        rows, cols, _, _ = struct.unpack("HHHH", fcntl.ioctl(tty_fd, termios.TIOCGWINSZ, b"\0" * 8))
        emit(n, rows=rows, cols=cols)
    elif op == "env":
        emit(n, env={k: v for k, v in os.environ.items() if not k.startswith("QAV_")})
    elif op == "keys":
        # The bytes of each key the driver types, each followed by the sentinel. With
        # "keypad" the terminal is first put in keypad-transmit mode as its description says,
        # as the programs do, and taken out of it again afterwards.
        keypad = cmd.get("keypad", False)
        with Raw():
            if keypad:
                write_all(tput("smkx"))
            emit(n, ready=True)
            got = []
            for _ in range(cmd["count"]):
                data, ok = read_until(SENTINEL, KEY_DEADLINE)
                got.append(data.hex() if ok else None)
                if not ok:
                    break
            if keypad:
                write_all(tput("rmkx"))
        emit(n, keys=got)
    elif op == "run":
        env = dict(os.environ)
        for k in cmd.get("unset", []):
            env.pop(k, None)
        env.update(cmd.get("set", {}))
        env = {k: v for k, v in env.items() if not k.startswith("QAV_")}
        started = time.monotonic()
        child = subprocess.Popen(cmd["argv"], env=env, cwd=cmd.get("cwd"))
        emit(n, pid=child.pid)
        status = child.wait()
        emit(n, status=status, seconds=round(time.monotonic() - started, 3))
    elif op == "exit":
        emit(n, bye=True)
        return False
    else:
        emit(n, error="unknown step %r" % op)
    return True


def tput(cap):
    out = subprocess.run(["tput", cap], capture_output=True)
    return out.stdout


def main():
    n = 0
    emit(-1, hello=True, pid=os.getpid())
    try:
        while step(n, next_command(n)):
            n += 1
    except Exception as e:  # reported to the driver, which is waiting for this step
        emit(n, error="%s: %s" % (type(e).__name__, e))
        with open(os.path.join(control, "shell-error"), "w") as f:
            f.write("%s: %s" % (type(e).__name__, e))
        raise


main()
