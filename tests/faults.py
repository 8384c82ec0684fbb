#!/usr/bin/env python3
"""Fault injection over the transcript cases (needs a KEL_FAULTS build).

usage: faults.py KEL CASEFILE... [-k NAME] [--samples N] [--jobs N]

Each case is run once to count the allocations it makes (pool pages and
host allocations), then again for every allocation number N that it reaches
(sampled evenly when there are more than --samples), with the N-th allocation
made to fail. A run passes when:
  - the process was not ended by a signal or an abort (status 134, 139);
  - its status is the case's own or 0 (a failure may stop what would end the
    process early), or 1 when start-up itself had no memory;
  - the allocation did fail and an exhaustion message was printed;
  - the cell accounting of the test build found nothing (stderr);
  - a command given after the case's own input still gives the result it
    gives without the fault (only where the case's input lets it run).
Cases that send interrupts are left out: where an interrupt lands, and so the
allocations a run makes, is not the same from run to run. So are cases
whose output goes to a file, that run under a resource limit, or that give
the interpreter arguments (a batch run reads no standard input).
"""
import concurrent.futures
import os
import random
import shutil
import string
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import transcript  # noqa: E402

SENTINEL = '\nshow <1,"two",3.5> : [/sys/reverse, /sys/length, #x] ;\n'
CELL_MESSAGES = ("NO MORE LIST CELLS LEFT", "NO MORE STRING CELLS LEFT",
                 "NO MORE NODE CELLS LEFT")
# A host allocation may be one a pool page needs (and reported as the pool's).
MESSAGES = {"page": CELL_MESSAGES, "host": CELL_MESSAGES + ("NO MORE MEMORY LEFT",)}
PROMPT = "kel> "


def fresh_dir():
    while True:
        tdir = "/tmp/q" + "".join(random.choice(string.ascii_lowercase) for _ in range(7))
        try:
            os.mkdir(tdir)
            return tdir
        except FileExistsError:
            continue


def run_once(binary, case, fail_at, sentinel=True):
    """One run with the given allocation made to fail (0: none), the
    sentinel command after the case's input unless told otherwise. Returns
    the output, the status and the log lines, or a fault text."""
    tdir = fresh_dir()
    log = tempfile.NamedTemporaryFile(prefix="kelfaults", delete=False)
    log.close()
    try:
        run = transcript.prepare(case, tdir)
        if isinstance(run, str):
            return run
        env = dict(run["env"], KEL_FAULT_LOG=log.name, KEL_FAIL_AT=str(fail_at))
        steps = run["steps"] + ([("write", SENTINEL)] if sentinel else [])
        start = time.monotonic()
        try:
            out, err, status = transcript.run_binary([binary], steps, run["cwd"], env, timeout=60)
        except subprocess.TimeoutExpired:
            return "timed out"
        with open(log.name) as f:
            lines = f.read().split("\n")
        return {"out": out.decode("utf-8", "surrogateescape"),
                "err": err.decode("utf-8", "surrogateescape"), "status": status,
                "log": lines, "expected_status": run["status"],
                "secs": time.monotonic() - start}
    finally:
        os.unlink(log.name)
        shutil.rmtree(tdir, ignore_errors=True)


def count_of(log):
    for line in log:
        if line.startswith("count "):
            return int(line.split()[1])
    return None


def sentinel_tail(out):
    """The output of the last command, when it is the sentinel's."""
    parts = out.split(PROMPT)
    if len(parts) < 3 or parts[-1] != "":
        return None
    return parts[-2]


def sample(total, limit):
    if total <= limit:
        return list(range(1, total + 1))
    # The first allocations (start-up), the last ones, and an even spread.
    picks = set(range(1, 6)) | set(range(total - 4, total + 1))
    step = total / (limit - len(picks))
    picks |= {1 + int(i * step) for i in range(limit - len(picks))}
    return sorted(p for p in picks if 1 <= p <= total)


def sentinel_result(binary):
    """What the sentinel command prints in a session of its own."""
    got = run_once(binary, {"name": "sentinel", "sections": []}, 0)
    if isinstance(got, str) or sentinel_tail(got["out"]) is None:
        raise SystemExit(f"the sentinel command does not run: {got}")
    return sentinel_tail(got["out"])


def check(base, got, n):
    if isinstance(got, str):
        return got
    faults = []
    status, out = got["status"], got["out"]
    if status < 0 or status in (134, 139):
        faults.append(f"ended with status {status}")
    kind = next((line.split()[2] for line in got["log"] if line.startswith(f"fired {n} ")), None)
    fired = kind is not None
    if not fired:
        faults.append("the allocation did not fail (the run is not repeatable)")
    hits = [out.find(m) for m in MESSAGES.get(kind, ()) if m in out]
    if fired and not hits:
        faults.append(f"no exhaustion message for a failing {kind} allocation")
    first_prompt = out.find(PROMPT)
    at_start = bool(hits) and (first_prompt < 0 or min(hits) < first_prompt)
    if not at_start and status >= 0 and status not in (got["expected_status"], 0):
        faults.append(f"exit status {status}, expected {got['expected_status']}")
    if at_start and status not in (got["expected_status"], 0, 1):
        faults.append(f"exit status {status} after start-up ran out")
    if "cell accounting" in got["err"]:
        faults.append("cell accounting:\n" + got["err"].strip())
    want = base["sentinel"]
    # An allocation past the case's own is the sentinel's, which may then fail.
    in_case = n <= base["case_total"]
    if in_case and sentinel_tail(base["out"]) == want and not at_start and sentinel_tail(out) != want:
        tail = out[-300:]
        faults.append(f"the command after the case's input did not work; output ends:\n{tail}")
    return "\n".join(faults)


def skipped(case):
    return any(kind in ("interrupt", "limit", "output", "args") for kind, _, _ in case["sections"])


def run_case(binary, case, limit, pool, sentinel):
    base = run_once(binary, case, 0)
    if isinstance(base, str):
        return 0, [f"fault-free run: {base}"]
    base["sentinel"] = sentinel
    if "cell accounting" in base["err"]:
        return 0, ["cell accounting without a fault:\n" + base["err"].strip()]
    total = count_of(base["log"])
    alone = run_once(binary, case, 0, sentinel=False)
    base["case_total"] = None if isinstance(alone, str) else count_of(alone["log"])
    if total is None or base["case_total"] is None:
        return 0, ["the fault-free run wrote no allocation count"]
    # Slow cases get fewer runs, so that the whole pass stays short.
    if base["secs"] > 0.5:
        limit = max(3, limit // 4)
    picks = sample(total, limit)
    results = pool.map(lambda n: (n, check(base, run_once(binary, case, n), n)), picks)
    return len(picks), [f"allocation {n} of {total} failing: {fault}" for n, fault in results if fault]


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        raise SystemExit(__doc__)
    options = {"-k": None, "--samples": "60", "--jobs": str(min(4, os.cpu_count() or 1))}
    for key in options:
        if key in args:
            i = args.index(key)
            options[key], args = args[i + 1], args[:i] + args[i + 2:]
    binary, files = os.path.abspath(args[0]), args[1:]
    runs, failed, cases = 0, 0, 0
    sentinel = sentinel_result(binary)
    with concurrent.futures.ThreadPoolExecutor(int(options["--jobs"])) as pool:
        for path in files:
            for case in transcript.parse(path):
                if options["-k"] and options["-k"] not in case["name"]:
                    continue
                if skipped(case):
                    continue
                cases += 1
                count, faults = run_case(binary, case, int(options["--samples"]), pool, sentinel)
                runs += count
                if faults:
                    failed += 1
                    print(f"FAIL {os.path.basename(path)}: {case['name']}")
                    for fault in faults[:5]:
                        print("  " + fault.replace("\n", "\n  "))
                    if len(faults) > 5:
                        print(f"  ... and {len(faults) - 5} more")
                    sys.stdout.flush()
    print(f"{cases - failed} of {cases} cases held under {runs} failing allocations")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
