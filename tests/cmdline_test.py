#!/usr/bin/env python3
"""The help text, and what `make install` puts in place.

usage: cmdline_test.py KEL BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def test_help(kel, _build):
    proc = subprocess.run([kel, "--help"], capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0 and proc.stderr == "", (proc.returncode, proc.stderr)
    text = proc.stdout
    assert text.startswith("Usage: kel [OPTION]... [FILE]...\n"), text[:80]
    for needed in ["-e COMMAND", "--version", "Exit status", "man kel", "%IMPORT",
                   "FROM /math/arith IMPORT", "EDITOR", "KELDIR", "8 characters",
                   "show OBJECT : FUNCTION ;", "trace on|off", "depth N", "ed NAME", "rm NAME",
                   "del NAME", "dir", "exit"]:
        assert needed in text, f"--help lacks {needed!r}"
    assert max(len(line) for line in text.splitlines()) <= 80
    # Every way of asking gives the same help; an option given a value it
    # does not take is named as typed.
    for args, out, err, status in [
        (["-h"], text, "", 0),
        (["--help", "--version"], text, "", 0),
        (["--version", "--help"], text, "", 0),
        (["--help=x"], "", "kel: unknown option '--help=x'; try 'kel --help'\n", 2),
        (["--version=2"], "", "kel: unknown option '--version=2'; try 'kel --help'\n", 2),
    ]:
        proc = subprocess.run([kel] + args, capture_output=True, text=True, timeout=60)
        assert (proc.stdout, proc.stderr, proc.returncode) == (out, err, status), (args, proc)


def test_install(_kel, build):
    dest = tempfile.mkdtemp(prefix="kelinst")
    try:
        env = dict(os.environ, DESTDIR=dest)
        subprocess.run(["cmake", "--install", build, "--prefix", "/opt/q"], env=env, check=True,
                       capture_output=True, timeout=120)
        root = os.path.join(dest, "opt/q")
        kel = os.path.join(root, "bin/kel")
        page = os.path.join(root, "share/man/man1/kel.1")
        library = os.path.join(root, "share/quenbrix/library")
        assert os.access(kel, os.X_OK), "kel is not installed"
        assert os.path.isfile(os.path.join(library, "%IMPORT")), "the library is not installed"
        assert os.path.isfile(os.path.join(library, "fact"))
        # The installed program runs the installed library.
        proc = subprocess.run([kel, "-e", "show 5 : fact ;"], cwd=library, capture_output=True,
                              text=True, timeout=60)
        assert (proc.returncode, proc.stdout) == (0, "120\n"), (proc.returncode, proc.stdout, proc.stderr)
        render_manual(page)
    finally:
        shutil.rmtree(dest, ignore_errors=True)


def render_manual(page):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    if shutil.which("man"):
        command = ["man", "--warnings", "-l", page]
    elif shutil.which("groff"):
        command = ["groff", "-t", "-man", "-ww", "-Tutf8", page]
    elif shutil.which("mandoc"):
        command = ["mandoc", "-T", "lint", page]
    else:
        print("SKIPPED: rendering the manual (no man, groff or mandoc)")
        return
    proc = subprocess.run(command, capture_output=True, text=True, env=env, timeout=120)
    assert proc.returncode == 0, proc.stderr
    assert proc.stderr == "", f"{command[0]} warns: {proc.stderr}"
    for section in ["COMMANDS", "OBJECTS", "FORMS", "PRIMITIVES", "DEFINITION FILES",
                    "ENVIRONMENT", "EXAMPLES"]:
        assert section in proc.stdout, f"the manual lacks {section}"


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    kel, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = 0
    for test in (test_help, test_install):
        try:
            test(kel, build)
            print(f"ok   {test.__name__}")
        except Exception as e:
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
