#!/usr/bin/env python3
"""Golden transcript runner.

A case file holds one or more cases. Each case starts with a line
"=== name" and is made of sections, each opened by a line "--- kind ...":

  --- file PATH       a fixture file written below the case's fresh directory
  --- exec PATH       the same, made executable (editor and listing scripts)
  --- dir PATH        an empty fixture directory
  --- copy SRC DEST   a directory of the repository copied below the case's
  --- env NAME=VALUE  an environment variable for the interpreter (one line)
  --- cwd PATH        where the interpreter starts, below the case directory
  --- args            the interpreter's arguments, one a line
  --- stdin           the interpreter's standard input
  --- stdout          the exact standard output, after the banner
  --- stdout raw      the exact standard output, banner included
  --- stderr          the exact standard error (default: empty)
  --- status N        the exit status (default: 0)
  --- after PATH      a file that must exist afterwards with this content
  --- gone PATH       a file that must not exist afterwards
  --- interrupt SECS [after TEXT]
                      a keyboard interrupt (SIGINT), SECS after the standard
                      output first holds TEXT (after the start without it);
                      stdin sections after it are written only once it is sent
  --- fifo PATH       a named pipe (FIFO) below the case's directory
  --- limit NAME KIB...
                      a resource limit for the interpreter in KiB: "as" (the
                      address space, like ulimit -v) or "data"; with several
                      values the case runs once under each. Such cases are
                      skipped in sanitizer builds (option --sanitized)
  --- output PATH     standard output goes to this file (such as /dev/full)
                      instead of being compared

In a section's PATH, {cN} stands for the character c written N times, for
paths too long to spell out: --- cwd {d254}/{d254} is two names of 254 d's.
A section's text runs to the next "---" or "===" line; trailing empty lines
are dropped. The text of stdout and after sections has no final line feed,
so that output ending in a prompt can be written; write {NL} to expect one.
Other sections (stderr too) end with one line feed. In every section $T
stands for the case directory, $N for its last name, {TAB} for a tab and {NL} for a line feed.
A KEL ending in ".js" is the WebAssembly build, run with node; it skips
the cases in WEB_SKIPS (programs, address-space limits).
Sections named "stdin-py", "stdout-py" and "file-py PATH" hold a Python
expression whose value is the text (bytes too for file-py), for inputs too
large or too odd to write out.
"""
import difflib
import os
import random
import resource
import re
import shutil
import signal
import string
import subprocess
import sys
import threading
import time

BANNER = "\nQuenbrix FP 0.3\n\n"
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TRIMMED = {"stdout", "after"}
# The WebAssembly build (a .js file) runs under node.
NODE = shutil.which("node") or "node"
EDITOR = "runs an editor program: the WebAssembly build starts no processes"
LISTING = "runs the listing program: the WebAssembly build starts no processes"
LIMIT = "limits the address space of node itself, which the WebAssembly engine reserves whole"
# The cases the WebAssembly build (under node) does not run, by name, and why.
WEB_SKIPS = {
    "an editor that cannot be run gives status 1": EDITOR,
    "a file that does not parse: the question, and the answers n, other, y and end of input": EDITOR,
    "ed, rm and the re-reading of imports drop compiled definitions": EDITOR,
    "ed runs the editor on a new function's file in its directory; the next use loads it": EDITOR,
    "ed drops the compiled definition, so the edited file is read again": EDITOR,
    "with EDITOR unset and no editor on PATH the editor is vi; one that cannot be run is reported": EDITOR,
    "with EDITOR unset the system's editor on PATH is used, else vi": EDITOR,
    "vi is the editor when no editor is on PATH": EDITOR,
    "an EDITOR with blanks is split into words, never given to a shell": EDITOR,
    "an editor named without a slash is found on PATH": EDITOR,
    "an editor that fails is reported; it is run directly, never through a shell": EDITOR,
    "settings of 65 characters or more are refused; 64 are accepted": EDITOR,
    "a name that a value refers to is not turned into an import": EDITOR,
    "ed %IMPORT and rm %IMPORT read the imports again": EDITOR,
    "a new function made from a recycled import cell starts untraced": EDITOR,
    "a call that could not stop on such an error, once a definition it calls is edited so that it can, leaves the argument in the elements not reached again": EDITOR,
    "dir runs the listing program in the current directory with the words of the rest of the line": LISTING,
    "with KELDIR unset dir runs ls": LISTING,
    "VISUAL names the editor before EDITOR": EDITOR,
    "under a small address-space limit the pools run out, the command ends with bottom, and the next definition still loads": LIMIT,
    "cells that run out part way: one message, the applications under way end with bottom, nothing built from the parts": LIMIT,
    "a definition too large for the pools is no missing definition, and is not offered for editing": LIMIT,
    "EACH of a constant or a selector after cells ran out ends in bottom, even on an empty list": LIMIT,
    "a definition met after the pools ran out is not offered for editing": LIMIT,
    "runaway recursion in a small address space ends with Stack overflow": LIMIT,
}
LIMITS = {"as": resource.RLIMIT_AS, "data": resource.RLIMIT_DATA}


def parse(path):
    cases, case, section = [], None, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("=== "):
                case = {"name": line[4:].strip(), "sections": []}
                cases.append(case)
                section = None
            elif line.startswith("--- ") and case is not None:
                words = line[4:].rstrip("\n").split(" ", 1)
                section = [words[0], words[1] if len(words) > 1 else "", ""]
                case["sections"].append(section)
            elif section is not None:
                section[2] += line
            elif line.strip() and not line.startswith("#"):
                raise SystemExit(f"{path}: text outside a section: {line!r}")
    return [variant for case in cases for variant in limit_variants(case)]


def limit_variants(case):
    """One case per value of a limit section that names several."""
    for i, (kind, arg, text) in enumerate(case["sections"]):
        words = arg.split()
        if kind == "limit" and len(words) > 2:
            return [{"name": f"{case['name']} ({words[0]} {kib} KiB)",
                     "sections": case["sections"][:i] + [[kind, f"{words[0]} {kib}", text]]
                     + case["sections"][i + 1:]} for kib in words[1:]]
    return [case]


def expand(text, tdir):
    return text.replace("$T", tdir).replace("$N", os.path.basename(tdir)).replace("{TAB}", "\t").replace("{NL}", "\n")


def expand_path(arg, tdir):
    return re.sub(r"\{(.)(\d+)\}", lambda m: m.group(1) * int(m.group(2)), expand(arg, tdir))


def write_fixture(target, data):
    # Opened in its directory, so that a name may end a path longer than the
    # host takes whole.
    os.makedirs(os.path.dirname(target), exist_ok=True)
    dirfd = os.open(os.path.dirname(target), os.O_RDONLY | os.O_DIRECTORY)
    try:
        fd = os.open(os.path.basename(target), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=dirfd)
    finally:
        os.close(dirfd)
    with os.fdopen(fd, "wb") as f:
        f.write(data)


def run_case(binary, case):
    # Letters only, so that the directory's names print unquoted.
    while True:
        tdir = "/tmp/q" + "".join(random.choice(string.ascii_lowercase) for _ in range(7))
        try:
            os.mkdir(tdir)
            break
        except FileExistsError:
            continue
    try:
        return run_in(binary, case, tdir)
    finally:
        shutil.rmtree(tdir, ignore_errors=True)


def prepare(case, tdir):
    """Writes the case's fixtures below tdir; returns what a run needs and
    what it must produce, or a fault text for an unknown section."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tdir}
    # KEL_WALKER passes through: CI runs every case under both engines.
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "KEL_WALKER"):
        if key in os.environ:
            env[key] = os.environ[key]
    cwd, status = tdir, 0
    expect = {"stdout": None, "stderr": ""}
    raw_stdout, checks, steps, limits, output, args = False, [], [], [], None, []
    for kind, arg, text in case["sections"]:
        arg = expand_path(arg, tdir)
        text = text.rstrip("\n")
        if kind not in TRIMMED and text:
            text += "\n"
        text = expand(text, tdir)
        if kind in ("file", "exec"):
            target = os.path.join(tdir, arg)
            write_fixture(target, text.encode("utf-8"))
            if kind == "exec":
                os.chmod(target, 0o755)
        elif kind == "file-py":
            target = os.path.join(tdir, arg)
            data = eval(text, {"T": tdir})
            write_fixture(target, data if isinstance(data, bytes) else data.encode())
        elif kind == "copy":
            src, dest = arg.split(" ", 1)
            shutil.copytree(os.path.join(REPO, src), os.path.join(tdir, dest))
        elif kind == "dir":
            os.makedirs(os.path.join(tdir, arg), exist_ok=True)
        elif kind == "fifo":
            target = os.path.join(tdir, arg)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.mkfifo(target)
        elif kind == "limit":
            name, kib = arg.split()
            limits.append((LIMITS[name], int(kib) * 1024))
        elif kind == "output":
            output = arg
        elif kind == "env":
            name, _, value = arg.partition("=")
            env[name] = value
        elif kind == "cwd":
            cwd = os.path.join(tdir, arg)
            os.makedirs(cwd, exist_ok=True)
        elif kind == "args":
            args += text.split("\n")[:-1]
        elif kind == "stdin":
            steps.append(("write", text))
        elif kind == "stdin-py":
            steps.append(("write", eval(text, {"T": tdir})))
        elif kind == "stdout":
            expect["stdout"], raw_stdout = text, arg == "raw"
        elif kind == "stdout-py":
            expect["stdout"], raw_stdout = eval(text, {"T": tdir}), arg == "raw"
        elif kind == "stderr":
            expect["stderr"] = text
        elif kind == "status":
            status = int(arg)
        elif kind == "interrupt":
            secs, _, after = arg.partition(" after ")
            steps.append(("interrupt", (float(secs), after)))
        elif kind in ("after", "gone"):
            checks.append((kind, os.path.join(tdir, arg), text))
        else:
            return f"unknown section '{kind}'"
    if expect["stdout"] is not None and not raw_stdout:
        expect["stdout"] = BANNER + expect["stdout"]
    return {"steps": steps, "cwd": cwd, "env": env, "status": status, "expect": expect,
            "checks": checks, "limits": limits, "output": output, "args": args}


def run_in(binary, case, tdir):
    run = prepare(case, tdir)
    if isinstance(run, str):
        return [run]
    expect, status, checks = run["expect"], run["status"], run["checks"]
    command = [NODE, binary] if binary.endswith(".js") else [binary]
    try:
        out, err, returncode = run_binary(command + run["args"], run["steps"], run["cwd"],
                                          run["env"], run["limits"], run["output"])
    except subprocess.TimeoutExpired:
        return ["timed out"]
    got = {"stdout": out.decode("utf-8", "surrogateescape"),
           "stderr": err.decode("utf-8", "surrogateescape")}
    faults = []
    for stream in ("stdout", "stderr"):
        if expect[stream] is not None and got[stream] != expect[stream]:
            faults.append(diff(stream, expect[stream], got[stream]))
    if returncode != status:
        faults.append(f"exit status {returncode}, expected {status}")
    for kind, path, text in checks:
        if kind == "gone":
            if os.path.exists(path):
                faults.append(f"{path} still exists")
        elif not os.path.exists(path):
            faults.append(f"{path} is missing")
        else:
            with open(path, encoding="utf-8", errors="surrogateescape") as f:
                content = f.read()
            if content != text and content != text + "\n":
                faults.append(diff(path, text, content))
    return faults


def run_binary(command, steps, cwd, env, limits=(), output=None, timeout=120):
    def data(text):
        return text.encode("utf-8", "surrogateescape")

    def set_limits():
        for resource_id, value in limits:
            resource.setrlimit(resource_id, (value, value))
    if all(kind == "write" for kind, _ in steps):
        with open(output or os.devnull, "wb") as sink:
            proc = subprocess.run(command, input=data("".join(t for _, t in steps)),
                                  stdout=sink if output else subprocess.PIPE,
                                  stderr=subprocess.PIPE, cwd=cwd, env=env, timeout=timeout,
                                  preexec_fn=set_limits if limits else None)
        return proc.stdout or b"", proc.stderr, proc.returncode
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, cwd=cwd, env=env,
                          preexec_fn=set_limits if limits else None) as proc:
        # Output is collected as it comes, so that an interrupt can wait for
        # the program to reach a point, and the program never blocks on a
        # full pipe while the input is fed in steps.
        chunks = {"out": bytearray(), "err": bytearray()}

        def collect(stream, key):
            while True:
                piece = os.read(stream.fileno(), 65536)
                if not piece:
                    return
                chunks[key] += piece

        readers = [threading.Thread(target=collect, args=(proc.stdout, "out")),
                   threading.Thread(target=collect, args=(proc.stderr, "err"))]
        for r in readers:
            r.start()
        start = time.monotonic()
        for kind, value in steps:
            if kind == "write":
                proc.stdin.write(data(value))
                proc.stdin.flush()
                continue
            secs, after = value
            if after:
                deadline = time.monotonic() + 60
                while data(after) not in chunks["out"] and time.monotonic() < deadline:
                    time.sleep(0.01)
                start = time.monotonic()
            time.sleep(max(0.0, start + secs - time.monotonic()))
            proc.send_signal(signal.SIGINT)
        proc.stdin.close()
        proc.wait(timeout=timeout)
        for r in readers:
            r.join()
        return bytes(chunks["out"]), bytes(chunks["err"]), proc.returncode


def diff(what, want, got):
    if len(want) + len(got) > 20000:
        return f"{what} differs (expected {len(want)} bytes, got {len(got)})"
    lines = difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                 "expected", "actual", lineterm="")
    return f"{what} differs:\n" + "".join(l if l.endswith("\n") else l + "\n" for l in lines)


def web_skip(case):
    """Why the WebAssembly build skips a case (its limit variants too), or None."""
    return WEB_SKIPS.get(re.sub(r" \((as|data) \d+ KiB\)$", "", case["name"]))


def main():
    if len(sys.argv) < 3:
        raise SystemExit("usage: transcript.py KEL CASEFILE... [-k NAME] [--sanitized]")
    args, only = sys.argv[2:], None
    if "-k" in args:
        i = args.index("-k")
        only, args = args[i + 1], args[:i] + args[i + 2:]
    sanitized = "--sanitized" in args
    args = [a for a in args if a != "--sanitized"]
    binary, failed, count, skipped = os.path.abspath(sys.argv[1]), 0, 0, 0
    web = binary.endswith(".js")
    for path in args:
        for case in parse(path):
            if only and only not in case["name"]:
                continue
            # Sanitizers reserve far more address space than any limit allows.
            if sanitized and any(kind == "limit" for kind, _, _ in case["sections"]):
                continue
            if web and web_skip(case):
                skipped += 1
                print(f"SKIP {os.path.basename(path)}: {case['name']}: {web_skip(case)}")
                continue
            count += 1
            faults = run_case(binary, case)
            if faults:
                failed += 1
                print(f"FAIL {os.path.basename(path)}: {case['name']}")
                for fault in faults:
                    print("  " + fault.replace("\n", "\n  "))
    print(f"{count - failed} of {count} cases passed" + (f", {skipped} skipped" if skipped else ""))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
