#!/usr/bin/env python3
"""Terminal sessions of the interpreter through a pseudo-terminal.

usage: pty_test.py KEL GROUP LINE_EDITING

GROUP "editing": line editing, history, completion, Ctrl-C and Ctrl-D, the
continuation prompt; needs a build with a line editor (LINE_EDITING ON),
else the group exits 77, which CTest reports as skipped.
GROUP "terminal": what a terminal gets with or without a line editor: an
interrupt's ^C on a line of its own, one interrupt stopping the printing,
the question's choices, and `make run` surviving Ctrl-C.
GROUP "plain": where only one of standard input and output is a terminal,
the session is byte for byte the piped one.

Every wait is for expected output, with a generous deadline, so that the
tests hold on a loaded machine and under the sanitizers.
"""
import fcntl
import os
import re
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
        # Ctrl-D only at the prompt: typed while the terminal is still in its
        # ordinary mode (the command's end, the accounting of the test
        # build), the line editor would read it as a NUL, not as the end.
        self.expect("kel> ")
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


def screen(data):
    """The lines a terminal shows for the output: printable characters at the
    cursor, carriage return, line feed, backspace, the bell, and the cursor
    and erase sequences the line editor writes."""
    lines, row, col = [[]], 0, 0
    text = data.decode("latin-1")
    i = 0
    while i < len(text):
        c = text[i]
        m = re.match(r"\x1b\[(\??)(\d*)([A-Za-z])", text[i:])
        if m:
            n, op = int(m.group(2) or 1), m.group(3) if not m.group(1) else "mode"
            line = lines[row]
            if op == "C":
                col += n
            elif op == "D":
                col = max(0, col - n)
            elif op == "K":
                del line[col:]
            elif op == "P":
                del line[col:col + n]
            elif op == "A":
                row = max(0, row - n)
            i += m.end()
            continue
        if c == "\r":
            col = 0
        elif c == "\n":
            row += 1
            if row == len(lines):
                lines.append([])
        elif c == "\b":
            col = max(0, col - 1)
        elif c >= " ":
            line = lines[row]
            line.extend(" " * (col - len(line)))
            if col < len(line):
                line[col] = c
            else:
                line.append(c)
            col += 1
        i += 1
    return ["".join(line).rstrip() for line in lines]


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
    "Tab on a further line completes names": [
        (b"show 5 :\r", "...> "),
        (b"fac\t;\r", "120\r\n"),
    ],
    "an unknown command at a terminal names the commands": [
        (b"help\r", "Unknown command: help\r\n\r\nThe commands are show, trace, depth, ed, rm,"
                   " del, dir and exit; kel --help tells more.\r\n"),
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


def screen_now(s):
    with s.lock:
        return screen(bytes(s.out))


def test_give_up_at_the_continuation_prompt(kel, work):
    """Ctrl-C at ...> drops the whole unfinished command, reports nothing
    about it, and the next prompt is the first one."""
    s = session(kel, work)
    s.expect("kel> ")
    for first, further in [(b"show <1,2>", b""), (b"show 41 :", b"[add1,"),
                           (b"(* an open comment", b""), (b"depth", b"")]:
        s.send(first + b"\r")
        s.expect("...> ")
        if further:
            s.send(further + b"\r")
            s.expect("...> ")
        s.send(CTRL["C"])
        s.expect("^C")
        s.expect("kel> ")
    s.result(b"show 41 : sub1 ;\r", 40)
    lines = screen_now(s)
    want = ["kel> show <1,2>", "...> ^C", "kel> show 41 :", "...> [add1,", "...> ^C",
            "kel> (* an open comment", "...> ^C", "kel> depth", "...> ^C",
            "kel> show 41 : sub1 ;", "40"]
    assert lines[-len(want) - 1:-1] == want, lines
    s.goes_on_and_ends()


def test_tab_above_the_root(kel, work):
    s = session(kel, work)
    s.expect("kel> ")
    for path in (b"/../", b"/../.."):
        s.send(b"show 1 : " + path + b"\t\t")
        s.expect(path)
        s.send(b"X")
        s.expect("X")
        # Nothing inserted, nothing listed.
        assert screen_now(s)[-1] == "kel> show 1 : " + path.decode() + "X", screen_now(s)[-3:]
        s.send(CTRL["U"])
    s.goes_on_and_ends()


def test_interrupt_mark_and_next_prompt(kel, work):
    """Ctrl-C with the cursor inside the line: the whole line stays, ^C at
    its end, and the next prompt starts a line of its own."""
    s = session(kel, work)
    s.expect("kel> ")
    s.send(b"show 1 : /sys/tl" + LEFT * 4)
    s.expect(b"\b" * 4 if False else "show 1 : /sys/tl")
    s.send(CTRL["C"])
    s.expect("kel> ")
    with s.lock:
        lines = screen(bytes(s.out))
    assert lines[-2:] == ["kel> show 1 : /sys/tl^C", "kel>"], lines[-3:]
    s.goes_on_and_ends()


def test_whole_commands_in_history(kel, work):
    s = session(kel, work)
    s.send(b"show 41 :\r")
    s.expect("...> ")
    s.result(b"add1 ;\r", 42)
    s.result(b"show 41 : sub1 ;\r", 40)
    # An empty line and a blank one are no entries.
    s.send(b"\r   \r")
    # Up twice: the command of two lines, whole.
    s.result(UP + UP + b"\r", 42)
    s.result(UP + UP + b"\r", 40)
    s.goes_on_and_ends()


def test_question_at_a_terminal(kel, work):
    with open(os.path.join(work, "library", "bad"), "w") as f:
        f.write("DEF bad AS [ ;\n")
    s = session(kel, work)
    s.expect("kel> ")
    s.send(b"show 1 : bad ;\r")
    s.expect("Do you wish to edit ")
    s.expect("/library/bad ? (y/n) ")
    # Ctrl-C answers no: the command ends and the session goes on.
    s.send(CTRL["C"])
    s.expect("kel> ")
    s.goes_on_and_ends()


def test_one_interrupt_stops_printing(kel, work):
    count = 3000000
    s = session(kel, work)
    s.expect("kel> ")
    s.send(b"show %d : /sys/iota ;\r" % count)
    s.expect("   1000\r\n")
    s.send(CTRL["C"])
    s.expect("^C")
    at = s.mark
    s.expect("kel> ")
    with s.lock:
        after = s.out[at:s.mark].count(b"\r\n")
    assert after < count // 10, f"{after} lines printed after the interrupt"
    s.goes_on_and_ends()


def test_make_run_survives_an_interrupt(kel, work):
    """The README's run command at a terminal: Ctrl-C inside the interpreter
    neither ends nor fails it. The build step is left out (-o kel), so that
    the build under test is not configured anew."""
    if not shutil.which("make"):
        print("SKIPPED: no make")
        return
    master, slave = open_terminal()
    build = os.path.dirname(kel)
    proc = subprocess.Popen(["make", "-s", "--no-print-directory", "-o", "kel", "run",
                             f"BUILD={build}"], stdin=slave, stdout=slave, stderr=slave,
                            cwd=REPO, env=environment(work), preexec_fn=take_terminal)
    os.close(slave)
    s = Session.__new__(Session)
    SESSIONS.append(s)
    s.master, s.proc, s.out, s.mark, s.lock = master, proc, bytearray(), 0, threading.Lock()
    s.reader = threading.Thread(target=s.collect, daemon=True)
    s.reader.start()
    s.expect("kel> ")
    s.send(CTRL["C"])
    s.expect("^C")
    # Ctrl-Z would stop a group that no shell knows: it is ignored.
    s.send(b"\x1a")
    s.result(b"show 5 : fact ;\r", 120)
    s.send(b"exit\r")
    status = s.finish()
    assert b"Interrupt" not in s.out and status == 0, (status, bytes(s.out[-300:]))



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
    # The output after the terminal's ^C starts on a line of its own.
    s.expect("^C\r\n")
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
    "editing": [test_editing_keys, test_history, test_dialogues, test_end_of_input,
                test_give_up_at_the_continuation_prompt, test_tab_above_the_root,
                test_interrupt_mark_and_next_prompt, test_whole_commands_in_history],
    "terminal": [test_interrupt_during_computation, test_question_at_a_terminal,
                 test_one_interrupt_stops_printing, test_make_run_survives_an_interrupt],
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
                    s.proc.kill()  # a test that failed left it waiting
                    s.finish()
            SESSIONS.clear()
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
