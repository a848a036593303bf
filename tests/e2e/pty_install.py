#!/usr/bin/env python3
"""One interactive installation on a pseudo-terminal of 80x25, keys given as the screens ask:
F1 once at the confirmation (and Esc to leave the help), then "i", then Enter at the
completion. Prints the exit status (or "signal N") on the first line, then everything the
program wrote to the terminal.

    pty_install.py SECONDS COMMAND...
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


def main():
    limit = float(sys.argv[1])
    command = sys.argv[2:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    output = b""
    deadline = time.monotonic() + limit
    step = "confirm"  # then "help", "closed", "completion"
    quiet_since = time.monotonic()
    okays = 0
    since = b""  # what came after the last key
    status = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if not data:
                break
            output += data
            since += data
            quiet_since = time.monotonic()
            # Answer the terminal's questions as a terminal would: the cursor report and the
            # device attributes.
            if b"\x1b[6n" in data:
                os.write(fd, b"\x1b[2;3R")
            if b"\x1b[c" in data:
                os.write(fd, b"\x1b[?62;22c")
            continue
        quiet = time.monotonic() - quiet_since > 0.15
        if not quiet:
            continue
        if step == "confirm" and "nach: C:\\T3".encode() in output:
            os.write(fd, b"\x1bOP")
            step = "help"
        elif step == "help":
            # The help, left with Esc; or the message that it cannot be given, with its Okay.
            os.write(fd, b"\r" if b"Okay" in since else b"\x1b")
            step = "closed"
        elif step == "closed":
            # A message (the help could not be opened) wants its Okay first.
            if b"Okay" in since:
                os.write(fd, b"\r")
            else:
                os.write(fd, b"i")
                step = "completion"
        elif step == "completion" and okays < 5 and (b"installiert." in since or b"Okay" in since):
            os.write(fd, b"\r")
            okays += 1
        else:
            continue
        since = b""
        quiet_since = time.monotonic()
    done, code = 0, 0
    for _ in range(100):  # the end of output comes a moment before the exit
        done, code = os.waitpid(pid, os.WNOHANG)
        if done != 0:
            break
        time.sleep(0.02)
    if done == 0:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        print("stuck")
    elif os.WIFSIGNALED(code):
        print("signal", os.WTERMSIG(code))
    else:
        print(os.WEXITSTATUS(code))
    sys.stdout.flush()
    sys.stdout.buffer.write(output)


main()
