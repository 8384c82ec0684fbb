#!/usr/bin/env python3
"""The editor support in editors/: the Vim files load without errors, know
definition and import files by their content and name, and colour every
kind of token of a sample; the TextMate grammar's patterns compile (with
Python's re, and JavaScript's RegExp when node is at hand) and colour the
same sample. A missing vim or node is reported as SKIPPED.

usage: editors_test.py
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runner import run_tests  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VIM_DIR = os.path.join(REPO, "editors", "vim")
GRAMMAR = os.path.join(REPO, "editors", "textmate", "quenbrix.tmLanguage.json")

# A definition file, without extension, whose first line is a comment.
SAMPLE = """(* every kind of token (* nested *) once *)
DEF sample AS
  IF [id, #0] | = THEN #<1,"two words",t>
  ELSIF null THEN /math/arith/+ | 2r
  ELSE EACH 1 | sq/inner END | INSERT /sys/cat END | @here
  END;
"""

IMPORTS = "FROM /math/arith IMPORT +, add1;\n"

# A token of the sample (its first occurrence, with enough context to be
# found), the Vim group and the TextMate scope its first character gets.
TOKENS = [
    ("nested", "quenbrixComment", "comment.block"),
    ("once", "quenbrixComment", "comment.block"),
    ("DEF", "quenbrixStatement", "keyword.other.definition"),
    ("AS", "quenbrixStatement", "keyword.other.definition"),
    ("IF [", "quenbrixForm", "keyword.control.form"),
    ("ELSIF", "quenbrixForm", "keyword.control.form"),
    ("EACH", "quenbrixForm", "keyword.control.form"),
    ("END |", "quenbrixForm", "keyword.control.form"),
    ("id,", "quenbrixPrimitive", "support.function.primitive"),
    ("= THEN", "quenbrixPrimitive", "support.function.primitive"),
    ("null", "quenbrixPrimitive", "support.function.primitive"),
    ("/math/arith/+", "quenbrixPath", "entity.name.function.path"),
    ("sq/inner", "quenbrixPath", "entity.name.function.path"),
    ("/sys/cat", "quenbrixPath", "entity.name.function.path"),
    ("2r", "quenbrixSelector", "constant.numeric.selector"),
    ("1 |", "quenbrixSelector", "constant.numeric.selector"),
    ("#0", "quenbrixConstant", "constant.other.object"),
    ("#<", "quenbrixConstant", "constant.other.object"),
    ("1,", "quenbrixNumber", "constant.numeric"),
    ('"two', "quenbrixString", "string.quoted.double"),
    ("@here", "quenbrixConstant", "constant.other.object"),
]


def positions(text):
    """Offsets of the tokens of TOKENS in text."""
    return [text.index(token) for token, _, _ in TOKENS]


# ---- Vim ----------------------------------------------------------------

def vim_program():
    vim = shutil.which("vim")
    if vim:
        return vim
    ex = shutil.which("ex")
    if ex:
        version = subprocess.run([ex, "--version"], capture_output=True, text=True).stdout
        if "VIM" in version:
            return ex
    return None


def vim_report(vim, path, checks):
    """Opens path with the editors/vim files and returns what the checks
    (Vim expressions) give, one line each, and v:errmsg last."""
    work = tempfile.mkdtemp(prefix="kelvim")
    try:
        out = os.path.join(work, "out")
        script = os.path.join(work, "check.vim")
        with open(script, "w") as f:
            f.write("let out = []\n")
            for check in checks:
                f.write(f"call add(out, {check})\n")
            f.write("call add(out, 'errmsg=' . v:errmsg)\n")
            f.write(f"call writefile(out, '{out}')\nqa!\n")
        proc = subprocess.run(
            [vim, "-N", "-u", "NONE", "-i", "NONE", "-es", "--cmd", f"set rtp^={VIM_DIR}",
             "-c", "filetype on", "-c", "syntax enable", "-c", f"edit {path}",
             "-c", f"source {script}"],
            capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
        assert proc.returncode == 0, (proc.returncode, proc.stdout, proc.stderr)
        with open(out) as f:
            return f.read().splitlines()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_vim():
    vim = vim_program()
    if not vim:
        print("SKIPPED: no vim")
        return
    work = tempfile.mkdtemp(prefix="kelvimfiles")
    try:
        files = {"sample": SAMPLE, "%IMPORT": IMPORTS, "notes": "A DEF in the middle.\n",
                 "commented": "(* no definition *)\nshow 1 : id ;\n"}
        for name, text in files.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        # Known by content and by name, and only so.
        for name, want in [("sample", "quenbrix"), ("%IMPORT", "quenbrix"), ("notes", ""),
                           ("commented", "")]:
            got = vim_report(vim, os.path.join(work, name).replace("%", "\\%"), ["&filetype"])
            assert got == [want, "errmsg="], (name, got)
        checks = []
        for at in positions(SAMPLE):
            line = SAMPLE.count("\n", 0, at) + 1
            col = at - (SAMPLE.rfind("\n", 0, at) + 1) + 1
            checks.append(f"synIDattr(synID({line}, {col}, 1), 'name')")
        got = vim_report(vim, os.path.join(work, "sample"), checks)
        assert got[-1] == "errmsg=", got[-1]
        for (token, group, _), seen in zip(TOKENS, got):
            assert seen == group, f"Vim colours {token!r} as {seen!r}, not {group}"
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ---- TextMate -----------------------------------------------------------

def all_patterns(node):
    """Every regex of the grammar, with the rule it belongs to."""
    if isinstance(node, dict):
        for key in ("match", "begin", "end", "firstLineMatch"):
            if key in node:
                yield key, node[key], node
        for value in node.values():
            yield from all_patterns(value)
    elif isinstance(node, list):
        for value in node:
            yield from all_patterns(value)


class Rule:
    def __init__(self, entry, grammar, cache):
        self.name = entry.get("name")
        self.match = re.compile(entry["match"], re.M) if "match" in entry else None
        self.begin = re.compile(entry["begin"], re.M) if "begin" in entry else None
        self.end = re.compile(entry["end"], re.M) if "end" in entry else None
        self.entry, self.grammar, self.cache = entry, grammar, cache

    def patterns(self):
        return rules(self.entry.get("patterns", []), self.grammar, self.cache)


def rules(entries, grammar, cache):
    """The rules of a pattern list, with includes resolved and nested lists
    flattened, in order."""
    out = []
    for entry in entries:
        if "include" in entry:
            entry = grammar["repository"][entry["include"][1:]]
        if "match" in entry or "begin" in entry:
            key = id(entry)
            if key not in cache:
                cache[key] = Rule(entry, grammar, cache)
            out.append(cache[key])
        else:
            out.extend(rules(entry.get("patterns", []), grammar, cache))
    return out


def colour(text, grammar):
    """Spans (start, end, scope) as a TextMate engine gives them: at each
    point the rule matching earliest wins (the first of equals), a region's
    end before a rule at the same place."""
    spans, cache = [], {}

    def scan(pos, patterns, end):
        while pos <= len(text):
            best = None
            for rule in patterns:
                m = (rule.match or rule.begin).search(text, pos)
                if m and (best is None or m.start() < best[0].start()):
                    best = (m, rule)
            stop = end.search(text, pos) if end else None
            if stop and (best is None or stop.start() <= best[0].start()):
                return stop.end()
            if best is None:
                return len(text)
            m, rule = best
            if rule.match:
                spans.append((m.start(), m.end(), rule.name))
                pos = max(m.end(), m.start() + 1)
            else:
                finish = scan(m.end(), rule.patterns(), rule.end)
                spans.append((m.start(), finish, rule.name))
                pos = finish
        return pos

    scan(0, rules(grammar["patterns"], grammar, cache), None)
    return spans


def scope_at(spans, at):
    inside = [s for s in spans if s[0] <= at < s[1] and s[2]]
    return min(inside, key=lambda s: s[1] - s[0])[2] if inside else None


def test_textmate_python():
    with open(GRAMMAR) as f:
        grammar = json.load(f)
    for key, pattern, _ in all_patterns(grammar):
        try:
            re.compile(pattern)
        except re.error as e:
            raise AssertionError(f"{key} {pattern!r}: {e}") from None
    first = re.compile(grammar["firstLineMatch"])
    for line, known in [("DEF fact AS", True), ("(* sort: ... *)", True),
                        ("FROM /sys IMPORT id;", True), ("#!/bin/sh", False),
                        ("def main():", False)]:
        assert bool(first.search(line)) == known, line
    spans = colour(SAMPLE, grammar)
    for (token, _, scope), at in zip(TOKENS, positions(SAMPLE)):
        seen = scope_at(spans, at)
        assert seen == scope + ".quenbrix", f"{token!r} is coloured {seen!r}, not {scope}"
    spans = colour(IMPORTS, grammar)
    assert scope_at(spans, IMPORTS.index("+")) == "support.function.primitive.quenbrix"


def test_textmate_node():
    node = shutil.which("node")
    if not node:
        print("SKIPPED: no node")
        return
    with open(GRAMMAR) as f:
        grammar = json.load(f)
    # Every pattern compiles as a JavaScript regular expression, and each
    # token's rule finds the token where it stands.
    cases = [{"patterns": [pattern]} for _, pattern, _ in all_patterns(grammar)]
    spans = colour(SAMPLE, grammar)
    for (token, _, scope), at in zip(TOKENS, positions(SAMPLE)):
        patterns = [r.get("match") or r.get("begin") for _, _, r in all_patterns(grammar)
                    if r.get("name") == scope + ".quenbrix"]
        start = [s for s in spans if s[0] <= at < s[1] and s[2] == scope + ".quenbrix"][0][0]
        cases.append({"patterns": patterns, "text": SAMPLE, "at": start})
    program = """
const cases = JSON.parse(require('fs').readFileSync(0, 'utf8'));
for (const c of cases) {
  const found = c.patterns.some(p => {
    const re = new RegExp(p, 'gm');
    if (c.text === undefined) return true;
    re.lastIndex = c.at;
    const m = re.exec(c.text);
    return m && m.index === c.at;
  });
  if (!found) { console.log('no match at ' + c.at + ': ' + c.patterns); process.exit(1); }
}
"""
    proc = subprocess.run([node, "-e", program], input=json.dumps(cases), capture_output=True,
                          text=True, timeout=60)
    assert proc.returncode == 0, proc.stdout + proc.stderr


def main():
    run_tests((test_vim, test_textmate_python, test_textmate_node))


if __name__ == "__main__":
    main()
