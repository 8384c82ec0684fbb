#!/usr/bin/env python3
"""The interpreter as a process under hard conditions: a start directory it
cannot name, memory that runs out, an interrupt in a deep recursion and in
a loop.

usage: process_test.py KEL [TEST...]
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runner import run_tests  # noqa: E402


def long_dir(base):
    """A directory below base whose path is over 4096 characters, made
    name by name with mkdirat; returns an open descriptor of it."""
    fd = os.open(base, os.O_RDONLY | os.O_DIRECTORY)
    for i in range(20):
        name = f"{i:02d}" + "d" * 248
        os.mkdir(name, dir_fd=fd)
        sub = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = sub
    return fd


def remove_long_dir(base):
    # Depth first through descriptors: the paths are too long to name.
    def clear(fd):
        for entry in os.listdir(fd):
            st = os.stat(entry, dir_fd=fd, follow_symlinks=False)
            if os.path.stat.S_ISDIR(st.st_mode):
                sub = os.open(entry, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
                clear(sub)
                os.close(sub)
                os.rmdir(entry, dir_fd=fd)
            else:
                os.unlink(entry, dir_fd=fd)
    fd = os.open(base, os.O_RDONLY | os.O_DIRECTORY)
    clear(fd)
    os.close(fd)
    os.rmdir(base)


def test_unnamable_start_dir(kel):
    base = tempfile.mkdtemp(prefix="kellong")
    try:
        fd = long_dir(base)
        probe = os.open("relprobe", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.close(probe)
        env = dict(os.environ, EDITOR="/bin/true", KELDIR="/bin/true")
        for args, stdin in [([], "rm relprobe\nshow 1 : /sys/id ;\n"),
                            (["-e", "rm relprobe"], "")]:
            proc = subprocess.run([kel] + args, input=stdin, capture_output=True, text=True,
                                  timeout=60, env=env, preexec_fn=lambda: os.fchdir(fd),
                                  pass_fds=(fd,))
            what = f"kel {args}"
            assert proc.returncode == 2, (what, proc.returncode, proc.stdout, proc.stderr)
            assert proc.stdout == "", (what, "no banner, nothing run", proc.stdout)
            assert "working directory cannot be named" in proc.stderr, (what, proc.stderr)
            assert os.path.exists(f"/proc/self/fd/{fd}/relprobe"), (what, "relprobe was removed")
        os.close(fd)
    finally:
        remove_long_dir(base)


def test_interrupt_deep_in_a_recursion(kel):
    # Three hundred thousand levels, then a loop at the bottom that waits for
    # the interrupt: the levels are far too many for a line each.
    d = tempfile.mkdtemp(prefix="keldeep")
    try:
        with open(os.path.join(d, "deep"), "w") as f:
            f.write("DEF deep AS IF [/sys/id, #0] | /math/logic/= THEN WHILE #t DO /sys/id END"
                    " ELSE /math/arith/sub1 | deep | /math/arith/add1 END;\n")
        for engine in ("0", "1"):
            env = dict(os.environ, KEL_WALKER=engine)
            proc = subprocess.Popen([kel], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=d,
                                    env=env)
            proc.stdin.write(b"show 300000 : deep ;\n")
            proc.stdin.flush()
            time.sleep(2)
            proc.send_signal(signal.SIGINT)
            proc.stdin.write(b"show 2 : /math/arith/add1 ;\n")
            proc.stdin.close()
            out = proc.stdout.read().decode()
            proc.wait(timeout=60)
            lines = out.split("\n")
            exits = [l for l in lines if "EXIT>  ? : " in l]
            assert len(exits) == 20, (engine, len(exits), len(out))
            # Wherever the interrupt came (at the bottom: 900003 applications
            # under way), one line counts all but the first 20.
            summary = [l for l in lines if l.endswith(" more applications abandoned")]
            assert len(summary) == 1 and summary[0].startswith("... "), (engine, summary)
            assert 0 < int(summary[0].split()[1]) <= 899983, (engine, summary)
            assert out.endswith("more applications abandoned\n?\nkel> 3\nkel> "), (engine, out[-200:])
    finally:
        for name in os.listdir(d):
            os.unlink(os.path.join(d, name))
        os.rmdir(d)


def test_interrupt_in_a_loop_over_a_state(kel):
    # A loop that never ends over a state held once, whose steps take their
    # elements one by one: the interrupt stops it between two steps.
    d = tempfile.mkdtemp(prefix="kelloop")
    try:
        for engine in ("0", "1"):
            env = dict(os.environ, KEL_WALKER=engine)
            proc = subprocess.Popen([kel], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=d, env=env)
            proc.stdin.write(b"show <0,<0>> : WHILE #t DO [[1, #1] | /math/arith/+, [1, 2 | /sys/tl] | /sys/apndl]"
                             b" END ;\n")
            proc.stdin.flush()
            time.sleep(1)
            proc.send_signal(signal.SIGINT)
            try:
                out = proc.communicate(b"show 2 : /math/arith/add1 ;\n", timeout=30)[0].decode()
            except subprocess.TimeoutExpired:
                proc.kill()
                raise AssertionError((engine, "the loop went on past the interrupt"))
            # Wherever it came, the loop's value is bottom, and the next
            # command runs.
            assert out.endswith("EXIT>  ? : WHILE #t DO [..,..] END\n?\nkel> 3\nkel> "), (engine, out[-200:])
    finally:
        os.rmdir(d)


TESTS = [test_unnamable_start_dir, test_interrupt_deep_in_a_recursion, test_interrupt_in_a_loop_over_a_state]


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    kel = os.path.abspath(sys.argv[1])
    chosen = [t for t in TESTS if len(sys.argv) == 2 or t.__name__ in sys.argv[2:]]
    run_tests(chosen, kel)


if __name__ == "__main__":
    main()
