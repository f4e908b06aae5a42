"""Runs a command (tools/start on a bare system) in a pseudo-terminal of 80 x 25 and walks
QAVLUBES as a reader would: the banner, a key for each of the three opening pages, then 30 and
Enter at the menu. Passes when the program ends with exit code 0 after showing each screen.

Every wait has its own deadline; the first one also covers tools/start's installs and build.
Usage: drive_start.py [--setup-seconds N] -- COMMAND...
"""

import argparse
import os
import pty
import select
import signal
import sys
import time

import pyte


class Session:
    def __init__(self, command):
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.log = bytearray()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.environ["LINES"], os.environ["COLUMNS"] = "25", "80"
            os.execvp(command[0], command)
        import fcntl
        import struct
        import termios
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.status = None

    def text(self):
        return "\n".join(self.screen.display)

    def pump(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            return False
        self.log += data
        self.stream.feed(data)
        return True

    def wait_for(self, what, seconds):
        deadline = time.monotonic() + seconds
        while what not in self.text():
            left = deadline - time.monotonic()
            if left <= 0 or not self.pump(min(left, 1.0)):
                raise SystemExit(f"drive_start: no '{what}' within {seconds} s; the screen:\n"
                                 f"{self.text()}\nlast output:\n{self.log[-3000:].decode('utf-8', 'replace')}")

    def send(self, data):
        os.write(self.fd, data)

    def wait_exit(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
            self.pump(0.1)
        raise SystemExit(f"drive_start: no exit within {seconds} s; the screen:\n{self.text()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--setup-seconds", type=float, default=1200)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    session = Session(args.command)
    try:
        walk(session, args.setup_seconds)
    finally:
        # Whatever failed, nothing of the command outlives the walk (the child leads its own
        # session, so its group is all of it).
        try:
            os.killpg(session.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def walk(session, setup_seconds):
    started = time.monotonic()
    session.wait_for("Welcome to QAV's Papertrove", setup_seconds)
    print(f"drive_start: the banner after {time.monotonic() - started:.0f} s", flush=True)
    # Each opening page waits for any key at its footer; the last one leads to the menu.
    for shown in ("please help to keep it", "a much larger magazine", "Oxbree MENU"):
        session.send(b" ")
        session.wait_for(shown, 30)
    for key in b"30\r":
        session.send(bytes([key]))
        session.pump(0.05)
    code = session.wait_exit(30)
    if code != 0:
        raise SystemExit(f"drive_start: exit code {code}; the screen:\n{session.text()}")
    print("drive_start: banner, three keys, 30 and Enter: exit code 0", flush=True)


if __name__ == "__main__":
    main()
