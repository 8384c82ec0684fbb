#!/usr/bin/env python3
"""Terminal sessions of the interpreter through a pseudo-terminal.

usage: pty_test.py KEL GROUP LINE_EDITING

GROUP "editing": line editing, history, completion, Ctrl-C and Ctrl-D, the
continuation prompt; needs a build with a line editor (LINE_EDITING ON),
else the group exits 77, which CTest reports as skipped.
GROUP "plain": where only one of standard input and output is a terminal,
the session is byte for byte the piped one.

Every wait is for expected output, with a generous deadline, so that the
tests hold on a loaded machine and under the sanitizers.
"""
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEADLINE = 120
BANNER = "\nQuenbrix FP 0.3\n\n"
UP, DOWN, LEFT = b"\x1b[A", b"\x1b[B", b"\x1b[D"
CTRL = {c: bytes([ord(c) - 64]) for c in "ACDEKUW"}


def environment(home):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "xterm",
           "INPUTRC": "/dev/null", "LC_ALL": "C"}
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    return env


def open_terminal():
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    return master, slave


def take_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


SESSIONS = []


class Session:
    """The interpreter on a terminal; the output is collected as it comes."""

    def __init__(self, kel, cwd, home):
        SESSIONS.append(self)
        self.master, slave = open_terminal()
        self.proc = subprocess.Popen([kel], stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                                     env=environment(home), preexec_fn=take_terminal)
        os.close(slave)
        self.out, self.mark, self.lock = bytearray(), 0, threading.Lock()
        self.reader = threading.Thread(target=self.collect, daemon=True)
        self.reader.start()

    def collect(self):
        while True:
            try:
                piece = os.read(self.master, 65536)
            except OSError:
                return
            if not piece:
                return
            with self.lock:
                self.out += piece

    def send(self, data):
        # In small pieces, so that a long line never fills the terminal's
        # buffer while the echo waits to be read.
        for i in range(0, len(data), 512):
            os.write(self.master, data[i:i + 512])

    def expect(self, text):
        """Waits for text after the mark, and moves the mark past it."""
        want = text.encode() if isinstance(text, str) else text
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            with self.lock:
                at = self.out.find(want, self.mark)
                if at >= 0:
                    self.mark = at + len(want)
                    return
            if self.proc.poll() is not None and not self.reader.is_alive():
                break
            time.sleep(0.01)
        with self.lock:
            seen = bytes(self.out[self.mark:])
        raise AssertionError(f"expected {want!r}, got {seen[-600:]!r}")

    def result(self, line, value):
        """Types a line and waits for its result on a line of its own."""
        self.send(line)
        self.expect(f"{value}\r\n")

    def goes_on_and_ends(self):
        """The next command works, and Ctrl-D on the empty line ends with 0."""
        self.result(b"show 41 : add1 ;\r", 42)
        self.send(CTRL["D"])
        assert self.finish() == 0

    def cpu_ticks(self):
        total = 0
        for task in os.listdir(f"/proc/{self.proc.pid}/task"):
            with open(f"/proc/{self.proc.pid}/task/{task}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
        return total

    def finish(self):
        try:
            return self.proc.wait(timeout=DEADLINE)
        finally:
            # The reader ends on its own once the program is gone; only then
            # may the descriptor close, or a later session's terminal could
            # get its number and lose output to this reader.
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.reader.join(DEADLINE)
            os.close(self.master)


def session(kel, work):
    return Session(kel, os.path.join(work, "library"), work)


# Keys typed and the result they must give, in a directory whose imports make
# add1, sub1 and length usable by name.
EDITING_CASES = [
    ("left arrow and insertion", b"show 41 : ad1 ;" + LEFT * 3 + b"d\r", 42),
    ("Ctrl-A and Ctrl-E", b"how 41 : add1" + CTRL["A"] + b"s" + CTRL["E"] + b" ;\r", 42),
    ("Ctrl-U", b"nonsense" + CTRL["U"] + b"show 41 : add1 ;\r", 42),
    ("Ctrl-W", b"show 41 : sub1 junk" + CTRL["W"] + CTRL["W"] + b"add1 ;\r", 42),
    ("Ctrl-K", b"show 41 : add1 ; junk" + LEFT * 5 + CTRL["K"] + b"\r", 42),
    ("Tab completes a command word", b"sh\t41 : add1 ;\r", 42),
    ("Tab completes a definition file's name", b"show 5 : fac\t;\r", 120),
    ("Tab completes /sys/", b"show 3 : /sy\tiota ;\r", "<1,2,3>"),
    ("Tab completes /math/arith/", b"show 41 : /ma\tar\tadd1 ;\r", 42),
    ("a 10,000-byte line", b"show <" + b",".join([b"7"] * 5000) + b"> : length ;\r", 5000),
]


def test_editing_keys(kel, work):
    s = session(kel, work)
    s.expect("kel> ")
    for name, keys, value in EDITING_CASES:
        try:
            s.result(keys, value)
        except AssertionError as e:
            raise AssertionError(f"{name}: {e}") from None
    s.goes_on_and_ends()


def test_history(kel, work):
    s = session(kel, work)
    s.result(b"show 41 : add1 ;\r", 42)
    s.result(b"show 41 : sub1 ;\r", 40)
    s.result(UP + UP + DOWN + b"\r", 40)
    s.result(UP + UP + UP + b"\r", 42)
    s.goes_on_and_ends()


# Keys typed and the reply awaited after each, from the first prompt on.
DIALOGUES = {
    "the continuation prompt": [
        (b"", "kel> "),
        # A blank line is no command yet: the prompt stays the first one.
        (b"\r", "kel> "),
        (b"show 41 :\r", "...> "),
        (b"add1 ;\r", "42\r\n"),
        (b"(* an open\r", "...> "),
        (b"comment *) show 41 : sub1 ;\r", "40\r\n"),
        (b"", "kel> "),
    ],
    "Ctrl-C while typing": [
        (b"", "kel> "),
        (b"show 1 : /sys/tl", "/sys/tl"),
        (CTRL["C"], "^C"),
        (b"", "kel> "),
    ],
}


def test_dialogues(kel, work):
    for name, steps in DIALOGUES.items():
        s = session(kel, work)
        try:
            for keys, reply in steps:
                s.send(keys)
                s.expect(reply)
        except AssertionError as e:
            raise AssertionError(f"{name}: {e}") from None
        s.goes_on_and_ends()


def test_interrupt_during_computation(kel, work):
    s = session(kel, work)
    s.expect("kel> ")
    s.send(b"show 0 : WHILE [id, #2000000000] | < DO add1 END ;\r")
    s.expect("END ;\r\n")
    # Interrupt only once the computation has surely begun: its thread has
    # used a fifth of a second of processor time since the line was read.
    start, end = s.cpu_ticks(), time.monotonic() + DEADLINE
    while s.cpu_ticks() < start + 20 and time.monotonic() < end:
        time.sleep(0.05)
    s.send(CTRL["C"])
    s.expect("?\r\n")
    s.expect("kel> ")
    s.goes_on_and_ends()


def test_end_of_input(kel, work):
    s = session(kel, work)
    s.expect("kel> ")
    s.send(CTRL["D"])
    assert s.finish() == 0


def run_plain(kel, work, stdin_tty):
    """One side a terminal, the other a pipe: returns the standard output."""
    master, slave = open_terminal()
    text = b"show 41 : add1 ;\nshow <1,2> : /sys/reverse ;\n"
    if stdin_tty:
        proc = subprocess.Popen([kel], stdin=slave, stdout=subprocess.PIPE, cwd=os.path.join(work, "library"),
                                env=environment(work), preexec_fn=take_terminal)
        os.close(slave)
        # Typed on the terminal in its ordinary mode; Ctrl-D at the start of
        # a line is the end of input.
        os.write(master, text + CTRL["D"])
        out, _ = proc.communicate(timeout=DEADLINE)
    else:
        proc = subprocess.Popen([kel], stdin=subprocess.PIPE, stdout=slave, cwd=os.path.join(work, "library"),
                                env=environment(work))
        os.close(slave)
        proc.stdin.write(text)
        proc.stdin.close()
        out = bytearray()
        while True:
            try:
                piece = os.read(master, 65536)
            except OSError:
                break
            if not piece:
                break
            out += piece
            if proc.poll() is not None and out.endswith(b"kel> "):
                break
        out = bytes(out).replace(b"\r\n", b"\n")
        proc.wait(timeout=DEADLINE)
    os.close(master)
    assert proc.returncode == 0, proc.returncode
    return out.decode()


def test_plain_when_one_side_is_no_terminal(kel, work):
    want = BANNER + "kel> 42\nkel> <2,1>\nkel> "
    for stdin_tty in (True, False):
        got = run_plain(kel, work, stdin_tty)
        assert got == want, f"stdin {'terminal' if stdin_tty else 'pipe'}: {got!r}"


GROUPS = {
    "editing": [test_editing_keys, test_history, test_dialogues, test_interrupt_during_computation,
                test_end_of_input],
    "plain": [test_plain_when_one_side_is_no_terminal],
}


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in GROUPS:
        raise SystemExit(__doc__)
    kel, group, editing = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    if group == "editing" and editing.upper() not in ("ON", "1", "TRUE", "YES"):
        print("SKIPPED: built without a line editor")
        sys.exit(77)
    failed = 0
    for test in GROUPS[group]:
        work = tempfile.mkdtemp(prefix="kelpty")
        try:
            shutil.copytree(os.path.join(REPO, "library"), os.path.join(work, "library"))
            test(kel, work)
            print(f"ok   {test.__name__}")
        except Exception as e:  # report every test, then fail
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
        finally:
            for s in SESSIONS:
                if s.proc.poll() is None:
                    s.finish()
            SESSIONS.clear()
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
