#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own, as a user's terminal
window would, and types Ctrl-C into it on request.

Usage: ctrl_c.py OUTPUT PID_FILE TRIGGER COMMAND [ARGUMENTS...]

What the terminal shows goes to OUTPUT as it arrives, and the command's
process id to PID_FILE. Once the file TRIGGER exists, the byte 0x03 is
written to the terminal, once: the terminal sends SIGINT to its foreground
process group. Ends when the command has ended, with its status (128 + N
when signal N ended it).
"""

import os
import pty
import select
import sys


def main():
    if len(sys.argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    output, pid_file, trigger = sys.argv[1:4]
    command = sys.argv[4:]
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    with open(pid_file, "w") as f:
        f.write("%d\n" % pid)
    typed = False
    with open(output, "wb") as out:
        while True:
            if not typed and os.path.exists(trigger):
                os.write(terminal, b"\x03")
                typed = True
            ready, _, _ = select.select([terminal], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(terminal, 4096)
            except OSError:
                # EIO: every process on the terminal's side has closed it.
                break
            if not data:
                break
            out.write(data)
            out.flush()
    _, status = os.waitpid(pid, 0)
    os.close(terminal)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
