#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, taken from the transcript cases.

  seeds.py OUTDIR

writes OUTDIR/{loop,reader,parser,deffile,imports}/, one file per seed,
named by the SHA-1 of its content (as libFuzzer names corpus files):

  loop     the standard input of each case
  reader   the objects of its show commands
  parser   the function expressions of its show commands and definitions
  deffile  its definition files, the function renamed f
  imports  its %IMPORT files

and the same from the files of the library directory.

Seeds longer than MAX_SEED bytes are left out, so that the corpora stay
small enough to keep in the repository.
"""
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

MAX_SEED = 2048
CASES = os.path.join(transcript.REPO, "tests", "cases")
SHOW = re.compile(r"show\s+(.*?)\s*:\s*(.*?)\s*;", re.S)
DEF = re.compile(r"DEF\s+\S+\s+AS", re.S)


def sections(case, tdir):
    for kind, arg, text in case["sections"]:
        text = transcript.expand(text.rstrip("\n") + "\n", tdir)
        if kind.endswith("-py"):
            try:
                text = eval(text, {"T": tdir})
            except Exception:
                continue
            if isinstance(text, bytes):
                text = text.decode("utf-8", "surrogateescape")
            kind = kind[:-3]
        yield kind, arg, text


def add_file(out, name, text):
    if name.endswith("%IMPORT"):
        out["imports"].append(text)
    elif DEF.search(text):
        out["deffile"].append(DEF.sub("DEF f AS", text, count=1))
        body = text.split("AS", 1)[1].rsplit(";", 1)[0]
        out["parser"].append(body.strip())


def seeds_of(path, tdir="/tmp/qseeds"):
    out = {name: [] for name in ("loop", "reader", "parser", "deffile", "imports")}
    for case in transcript.parse(path):
        stdin = ""
        for kind, arg, text in sections(case, tdir):
            if kind == "stdin":
                stdin += text
            elif kind == "file":
                add_file(out, arg, text)
        if stdin:
            out["loop"].append(stdin)
        for obj, fun in SHOW.findall(stdin):
            out["reader"].append(obj)
            out["parser"].append(fun)
    return out


def library_seeds():
    out = {name: [] for name in ("deffile", "parser", "imports")}
    library = os.path.join(transcript.REPO, "library")
    for name in sorted(os.listdir(library)):
        with open(os.path.join(library, name), encoding="utf-8", errors="surrogateescape") as f:
            add_file(out, name, f.read())
    return out


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: seeds.py OUTDIR")
    outdir = sys.argv[1]
    counts = {}
    found = [seeds_of(os.path.join(CASES, name)) for name in sorted(os.listdir(CASES))
             if name.endswith(".t")]
    for seeds in found + [library_seeds()]:
        for target, texts in seeds.items():
            os.makedirs(os.path.join(outdir, target), exist_ok=True)
            for text in texts:
                data = text.encode("utf-8", "surrogateescape")
                if not data or len(data) > MAX_SEED:
                    continue
                digest = hashlib.sha1(data).hexdigest()
                with open(os.path.join(outdir, target, digest), "wb") as f:
                    f.write(data)
    for target in sorted(os.listdir(outdir)):
        counts[target] = len(os.listdir(os.path.join(outdir, target)))
    print(" ".join(f"{k}: {v}" for k, v in counts.items()))


if __name__ == "__main__":
    main()
