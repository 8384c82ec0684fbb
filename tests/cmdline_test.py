#!/usr/bin/env python3
"""The help text, and what `make install` puts in place.

usage: cmdline_test.py KEL BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runner import run_tests  # noqa: E402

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


def run(kel, args, cwd, text=None):
    return subprocess.run([kel] + args, cwd=cwd, capture_output=True, text=True, timeout=60,
                          input=text)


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
        for vim in ("syntax/quenbrix.vim", "ftdetect/quenbrix.vim"):
            assert os.path.isfile(os.path.join(root, "share/vim/vimfiles", vim)), vim
        # The manual names the library where it will be, the prefix filled in.
        with open(page) as f:
            text = f.read()
        assert "/opt/q/share/quenbrix/library" in text and "PREFIX" not in text
        # --help names the library where this interpreter finds it (here,
        # staged), and the two ways of using it work as written there.
        helptext = run(kel, ["--help"], root).stdout
        assert f"\n  {library}\n" in helptext, helptext
        home = tempfile.mkdtemp(prefix="kelhome", dir=dest)
        copy_line = [l.strip() for l in helptext.splitlines() if l.strip().startswith("cp -r ")]
        assert copy_line == [f"cp -r {library} ~/fp && cd ~/fp && kel"], copy_line
        shutil.copytree(library, os.path.join(home, "fp"))
        proc = run(kel, [], os.path.join(home, "fp"), "show 5 : fact ;\n")
        assert proc.stdout.endswith("kel> 120\nkel> "), proc.stdout
        import_line = [l.strip() for l in helptext.splitlines()
                       if l.strip().startswith(f"FROM {library}")]
        assert import_line == [f"FROM {library} IMPORT fact, sort;"], import_line
        mine = os.path.join(home, "mine")
        os.mkdir(mine)
        with open(os.path.join(mine, "%IMPORT"), "w") as f:
            f.write(import_line[0] + "\n")
        proc = run(kel, ["-e", "show 5 : fact ;", "-e", "show <3,1,2> : sort ;"], mine)
        assert (proc.returncode, proc.stdout) == (0, "120\n<1,2,3>\n"), proc
        # Without either, the name is unknown in a directory of one's own.
        proc = run(kel, ["-e", "show 5 : fact ;"], home)
        assert proc.returncode == 1 and "no source definition" in proc.stdout, proc
        render_manual(page)
    finally:
        shutil.rmtree(dest, ignore_errors=True)


def test_manual_primitives(_kel, _build):
    """Every row of the manual's table of primitives (which the unit tests
    hold equal to the registered primitives) shows in the rendered page,
    name, directory and description."""
    if not shutil.which("man"):
        print("SKIPPED: no man")
        return
    source = os.path.join(REPO, "doc/kel.1")
    with open(source) as f:
        lines = f.read().split(".TS\n", 1)[1].split(".TE\n", 1)[0].splitlines()
    rows = [l.split("@") for l in lines if l.count("@") == 2 and not l.startswith("\\f")]
    assert len(rows) > 60, len(rows)
    env = dict(os.environ, MANWIDTH="100", LC_ALL="C")
    shown = subprocess.run(["man", "-l", source], capture_output=True, text=True, env=env,
                           timeout=120).stdout
    for row in rows:
        name, directory, description = (cell.replace("\\-", "-").replace("\\&", "")
                                        for cell in row)
        pattern = r"^\s+" + r"\s+".join(map(re.escape, (name, directory, description))) + "$"
        assert re.search(pattern, shown, re.M), f"the manual does not show {name} {description}"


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
    run_tests((test_help, test_install, test_manual_primitives), kel, build)


if __name__ == "__main__":
    main()
