#!/usr/bin/env python3
"""Differential test of the two evaluation engines.

Each session is a few definition files in a scratch directory (user functions
calling each other, terminating recursion, %IMPORT files) and a stream of
commands (show, trace, depth, ed, rm), made up at random from a seed. Many
commands work on values whose parts are shared at run time, and many apply
one definition several times (diffshare.py makes those). The session runs
twice with the same binary, with the compiled engine and with the plain
walker (KEL_WALKER=1); both runs must agree byte for byte on standard
output, standard error and exit status.

  difftest.py KEL [--seed S] [--sessions N | --seconds T] [--session I] [--stats] [--print]

Session I of seed S is the same on every machine. On a difference the seed,
the session cut down (commands, files, then steps of the commands and
definitions left, and shorter sequences) to what still shows it, and the two
outputs' diff are printed; rerun it alone with --session I. CI runs 150
sessions of seed 1, some seconds; longer runs:

  python3 tests/difftest.py build/kel --seed $RANDOM --sessions 5000
  python3 tests/difftest.py build/kel --seed $RANDOM --seconds 600

--stats reports how many results were real values, how many commands ran
without an error report, and which forms and primitives of the registered
tables (src/prims, src/eval) the generator never used. --print shows the
generated sessions instead of running them.

Every run has its data memory limited (DATA_LIMIT), so that the commands
asking for more cells than that see the cells run out on any host; in a
sanitizer build, which maps far more for itself, those commands are left out.
The editor and the listing program are /bin/true; files are written and
deleted only in the scratch directory.
"""
import argparse
import collections
import difflib
import os
import random
import re
import resource
import shutil
import string
import subprocess
import sys
import tempfile
import time

import diffshare

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIMEOUT = 60
TRIAL_TIMEOUT = 1
MINIMISE_SECONDS = 20  # after that the session is shown as far as it is cut down
# The generator makes none of these: a definition that does not parse,
# recursion that does not end.
GENERATOR_FAULTS = ("Do you wish to edit", "Stack overflow")
# Runs see at most this much data memory, so that a request for more cells
# than that ends in the interpreter's report of exhaustion on any host. A
# sanitizer build maps far more than that for itself: there the commands that
# exhaust the cells are left out.
DATA_LIMIT = 2 << 30
NO_EXHAUSTION = False

# ---------------------------------------------------------------------------
# Types of the objects the generator reasons about: I integer, N number,
# B boolean, S string, X anything; ("L", t) a sequence of t, ("P", a, b) a
# pair. Lower-case letters in signatures are type variables.


def parse_type(text):
    pos = 0

    def one():
        nonlocal pos
        c = text[pos]
        pos += 1
        if c not in "LP":
            return c
        args = []
        while text[pos] in "(,":
            pos += 1
            args.append(one())
        pos += 1
        return (c, *args)

    t = one()
    assert pos == len(text), text
    return t


def is_var(t):
    return isinstance(t, str) and t.islower()


def fits(a, w):
    """An object of type a may stand where type w is wanted."""
    if w == "X" or a == w or (a == "I" and w == "N"):
        return True
    if isinstance(a, tuple) and isinstance(w, tuple):
        if w[0] == "L":
            return all(fits(x, w[1]) for x in a[1:])
        if a[0] == "P" and w[0] == "P":
            return fits(a[1], w[1]) and fits(a[2], w[2])
    return False


def matches(pat, t, env, result):
    """Binds the type variables of a signature's part pat against t: a
    result must fit where t is wanted, an argument must take a t."""
    def fit(a, b):
        return fits(a, b) if result else fits(b, a)
    if result and t == "X":
        return True
    if is_var(pat):
        if pat in env:
            return fit(env[pat], t)
        env[pat] = t
        return True
    if isinstance(pat, str):
        return fit(pat, t)
    if not isinstance(t, tuple):
        return False
    if pat[0] == "L":
        if result:
            return t[0] == "L" and matches(pat[1], t[1], env, result)
        return all(matches(pat[1], x, env, result) for x in t[1:])
    if t[0] == "P":
        return matches(pat[1], t[1], env, result) and matches(pat[2], t[2], env, result)
    return result and matches(pat[1], t[1], env, result) and matches(pat[2], t[1], env, result)


# ---------------------------------------------------------------------------
# The primitives, as registered in src/prims/*.cpp and src/eval/applydef.cpp,
# with the argument and result shapes they work on ("in > out", several
# readings separated by ";"). Rows marked "count" take a repetition count
# that the generator keeps small; those marked "index" are mostly given
# small constant indices, which fall inside the sequence more often.

PRIMS = [
    ("math/arith", "ln exp sqrt sin cos tan arcsin arccos arctan", "N > N"),
    ("math/arith", "minus add1 sub1", "I > I; N > N"),
    ("math/arith", "+ - * min max mod div", "P(I,I) > I; P(N,N) > N"),
    ("math/arith", "% power", "P(N,N) > N"),
    ("math/arith", "sum", "L(I) > I; L(N) > N"),
    ("math/logic", "and or xor imply", "P(B,B) > B"),
    ("math/logic", "all any", "L(B) > B"),
    ("math/logic", "atom boolean numeric pair", "a > B"),
    ("math/logic", "false", "B > B; a > B"),
    ("math/logic", "longer shorter", "P(L(a),L(b)) > B"),
    ("math/logic", "member", "P(L(a),a) > B"),
    ("math/logic", "null", "L(a) > B"),
    ("math/logic", "odd", "I > B"),
    ("math/logic", "= ~=", "P(a,a) > B; P(a,b) > B"),
    ("math/logic", "~", "B > B"),
    ("math/logic", "> < >= <=", "P(N,N) > B; P(S,S) > B"),
    ("sys", "apndl", "P(a,L(a)) > L(a)"),
    ("sys", "apndr", "P(L(a),a) > L(a)"),
    ("sys", "cat", "L(L(a)) > L(a)"),
    ("sys", "distl", "P(a,L(b)) > L(P(a,b))"),
    ("sys", "distr", "P(L(a),b) > L(P(a,b))"),
    ("sys", "id", "a > a"),
    ("sys", "iota", "I > L(I) count"),
    ("sys", "length", "L(a) > I"),
    ("sys", "reverse tl tlr", "L(a) > L(a)"),
    ("sys", "trans", "L(L(a)) > L(L(a))"),
    ("sys", "dropl dropr takel taker", "P(L(a),I) > L(a) index"),
    ("sys", "pick", "P(L(a),I) > a index"),
    ("sys", "repeat", "P(a,I) > L(a) count"),
    ("sys", "assoc", "P(L(L(a)),a) > L(a)"),
    ("sys", "explode", "S > L(S)"),
    ("sys", "implode", "L(S) > S"),
    ("sys", "patom", "N > S; B > S; S > S"),
]


def signatures():
    """Each primitive's directory, and its readings as (name, in, out, mark)."""
    dirs, sigs = {"apply": "sys", "def": "sys"}, []  # those two have productions of their own
    for folder, names, readings in PRIMS:
        for name in names.split():
            dirs[name] = folder
            for reading in readings.split(";"):
                words = reading.split()
                mark = words[3] if len(words) > 3 else ""
                sigs.append((name, parse_type(words[0]), parse_type(words[2]), mark))
    return dirs, sigs


PRIM_DIR, SIGS = signatures()
FORMS = ["compose", "construct", "constant", "each", "filter", "insertr", "if",
         "while", "fetch", "out", "selectl", "selectr"]


def registered_names():
    """The names the C++ tables register: {dir: set of names}."""
    found = collections.defaultdict(set)
    dirs = {"ArithTable": "math/arith", "LogicTable": "math/logic",
            "SeqTable": "sys", "IndexTable": "sys", "FormTable": "sys"}
    for sub in ("prims", "eval"):
        folder = os.path.join(REPO, "src", sub)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
            for table, body in re.findall(r"(\w+)\[\] = \{(.*?)\n\};", text, re.S):
                for row in re.findall(r'\{"([^"]+)"', body):
                    found[dirs.get(table, "?")].add(row)
            for row in re.findall(r'RegisterBuiltin\(\w+, "([^"]+)", SysDir', text):
                found["sys"].add(row)
    return found


# ---------------------------------------------------------------------------
# Objects.

ATOMS = ["a", "b", "abc", "xy", "Zed", '"a b"', "'q\"x'", '""', "'t'"]
FLOATS = ["2.5", "-0.5", "0.1", "1e-3", "3.75", "1.5e10", "-7.25", "0.3333"]
EDGE_INTS = ["2147483647", "-2147483648", "100000", "65536"]
KEYS = ["a", "b", "c", "1", "2.0"]


class Fn:
    """A user function: its file, where it lives, and its shape."""

    def __init__(self, name, folder, tin, tout, body="", entry=True):
        self.name, self.folder, self.tin, self.tout = name, folder, tin, tout
        self.body, self.entry = body, entry


class Gen(diffshare.SharedGen):
    def __init__(self, rng):
        self.rng = rng
        self.used = collections.Counter()
        self.folder = ""        # directory the text being made is read in
        self.imports = {}       # folder -> set of imported primitive names
        self.user_imports = {}  # folder -> set of imported user function names
        self.fns = []           # user functions visible to the text being made
        self.in_loop = False

    # -- types and objects --------------------------------------------------

    def fits(self, a, w):
        return fits(a, w)

    def rtype(self, depth=2):
        kinds = ["I", "I", "I", "N", "B", "B", "S", "S"]
        if depth > 0:
            kinds += ["L", "L", "L", "P", "P"]
        k = self.rng.choice(kinds)
        if k == "L":
            return ("L", self.rtype(depth - 1))
        if k == "P":
            return ("P", self.rtype(depth - 1), self.rtype(depth - 1))
        return k

    def obj(self, t, depth=3):
        r = self.rng
        if r.random() < 0.015:
            return "?"
        if t == "I":
            return r.choice(EDGE_INTS) if r.random() < 0.04 else str(r.choice([0, 1, 1, 1, 2, 2, 3, 4, 7, -1, -3]))
        if t == "N":
            return r.choice(FLOATS) if r.random() < 0.5 else self.obj("I")
        if t == "B":
            return r.choice("tf")
        if t == "S":
            return r.choice(ATOMS)
        if t == "X" or is_var(t):
            return self.obj(self.rtype(1 if depth <= 1 else 2), depth - 1)
        sep = r.choice([", ", " ", ","])
        if t[0] == "P":
            return "<" + self.obj(t[1], depth - 1) + sep + self.obj(t[2], depth - 1) + ">"
        n = r.choice([0, 1, 2, 2, 3, 3, 3, 4]) if depth > 0 else 0
        return "<" + sep.join(self.obj(t[1], depth - 1) for _ in range(n)) + ">"

    def small_obj(self):
        """An object safe to give to iota or repeat directly."""
        return self.rng.choice(["0", "3", "5", "2.0", "-1", "2.5", "1e10", "t", "a", "<1,2>", "?",
                                "<x,3>", "<<1>,2>", "<a,-2>", "<b,1.5>", "<c,2.0>", "<d,1e10>"])

    # -- names ----------------------------------------------------------------

    def prim(self, name):
        self.used["prim " + name] += 1
        if name in self.imports.get(self.folder, ()) and self.rng.random() < 0.75:
            return name
        return "/" + PRIM_DIR[name] + "/" + name

    def user(self, fn):
        """How the text being made names the user function fn."""
        self.used["user call"] += 1
        r = self.rng
        if fn.name in self.user_imports.get(self.folder, ()) and r.random() < 0.6:
            return fn.name
        if r.random() < 0.15:
            return "$T" + ("/lib" if fn.folder else "") + "/" + fn.name
        if fn.folder == self.folder:
            return fn.name
        return ("lib/" if fn.folder else "../") + fn.name

    def path_obj(self, fn):
        return "<$P," + ("lib," if fn.folder else "") + fn.name + ">"

    # -- function expressions -----------------------------------------------

    def gen(self, tin, tout, d):
        """A function expression taking tin to tout (mostly)."""
        if d <= 0:
            return self.leaf(tin, tout)
        seq = 3 if isinstance(tin, tuple) and tin[0] == "L" else 1
        table = [(self.p_prim, 6), (self.p_compose, 3), (self.p_construct, 3), (self.p_if, 2),
                 (self.p_each, 2 * seq), (self.p_filter, seq), (self.p_insert, seq), (self.p_neighbours, seq / 3),
                 (self.p_while, 1.5), (self.p_select, 2), (self.p_fetch, 1), (self.p_out, 0.3),
                 (self.p_user, 4), (self.p_apply, 0.6), (self.p_const, 0.2), (self.p_id, 0.3)]
        while table:
            i = self.rng.choices(range(len(table)), [w for _, w in table])[0]
            text = table[i][0](tin, tout, d)
            if text is not None:
                return text
            del table[i]
        return self.p_const(tin, tout, d)

    def leaf(self, tin, tout):
        options = []
        if fits(tin, tout):
            options.append(lambda: self.prim("id"))
        if self.selectors(tin, tout):
            options += [lambda: self.p_select(tin, tout, 0)] * 2
        for fn in self.fns:
            if fits(tin, fn.tin) and fits(fn.tout, tout):
                options.append(lambda fn=fn: self.user(fn))
        for name, pin, pout, mark in SIGS:
            env = {}
            if mark != "count" and matches(pin, tin, env, False) and matches(pout, tout, env, True):
                options.append(lambda name=name: self.prim(name))
        if isinstance(tout, tuple) and tout[0] == "P" and self.rng.random() < 0.5:
            return self.use("construct", f"[{self.leaf(tin, tout[1])}, {self.leaf(tin, tout[2])}]")
        if not options or self.rng.random() < 0.1:
            return self.p_const(tin, tout, 0)
        return self.rng.choice(options)()

    def use(self, form, text):
        self.used["form " + form] += 1
        return text

    def wrong(self, want):
        """Now and then the shape a function is given is not the one it takes."""
        return self.rtype() if self.rng.random() < 0.03 else want

    def p_id(self, tin, tout, d):
        return self.prim("id") if fits(tin, tout) else None

    def p_const(self, tin, tout, d):
        if self.rng.random() < 0.02:
            return self.use("constant", "#?")
        return self.use("constant", "#" + self.obj(tout))

    def p_compose(self, tin, tout, d):
        # Middle shapes near the ends join up more often than random ones.
        mid = self.rng.choice([tin, tin, ("L", tout), ("P", tout, self.rtype(1)), self.rtype()])
        if mid == "X":
            mid = self.rtype()
        parts = [self.gen(tin, mid, d - 1), self.gen(mid, tout, d - 1)]
        return self.use("compose", " | ".join(parts))

    def p_if(self, tin, tout, d):
        p, f = self.gen(tin, "B", d - 1), self.gen(tin, tout, d - 1)
        if self.rng.random() < 0.3:
            q, g = self.gen(tin, "B", d - 1), self.gen(tin, tout, d - 1)
            f += f" ELSIF {q} THEN {g}"
        return self.use("if", f"IF {p} THEN {f} ELSE {self.gen(tin, tout, d - 1)} END")

    def p_construct(self, tin, tout, d):
        if tout == "X":
            tout = self.rtype()
        if not isinstance(tout, tuple):
            return None
        if tout[0] == "P":
            parts = [self.gen(tin, tout[1], d - 1), self.gen(tin, tout[2], d - 1)]
        else:
            parts = [self.gen(tin, tout[1], d - 1) for _ in range(self.rng.choice([0, 1, 2, 3]))]
        return self.use("construct", "[" + ", ".join(parts) + "]")

    def then(self, text, got, tout, d):
        """text, which yields got, followed by what takes got on to tout."""
        if fits(got, tout):
            return text
        return f"{text} | {self.gen(got, tout, d - 1)}"

    def p_each(self, tin, tout, d):
        if not (isinstance(tin, tuple) and tin[0] == "L"):
            return None
        b = tout[1] if isinstance(tout, tuple) and tout[0] == "L" else self.rtype(1)
        text = self.use("each", f"EACH {self.gen(self.wrong(tin[1]), b, d - 1)} END")
        return self.then(text, ("L", b), tout, d)

    def p_neighbours(self, tin, tout, d):
        """EACH or FILTER over the pairs of trans of two trims of a list:
        neighbours, or elements further apart (rows of unequal length
        too)."""
        if not (isinstance(tin, tuple) and tin[0] == "L"):
            return None
        r, a = self.rng, tin[1]

        def trim():
            return " | ".join(self.prim(r.choice(["tl", "tlr"])) for _ in range(r.choice([1, 1, 2])))
        first = trim()
        second = trim() if r.random() < 0.3 else first.replace("tlr", "@").replace("tl", "tlr").replace("@", "tl")
        rows = f"[{first}, {second}] | {self.prim('trans')}"
        if r.random() < 0.6:
            b = tout[1] if isinstance(tout, tuple) and tout[0] == "L" else self.rtype(1)
            text = f"{rows} | EACH {self.gen(('L', a), b, d - 1)} END"
            return self.then(self.use("neighbours", text), ("L", b), tout, d)
        text = f"{rows} | FILTER {self.gen(('L', a), 'B', d - 1)} END"
        return self.then(self.use("neighbours", text), ("L", ("L", a)), tout, d)

    def p_filter(self, tin, tout, d):
        if not (isinstance(tin, tuple) and tin[0] == "L"):
            return None
        text = self.use("filter", f"FILTER {self.gen(tin[1], 'B', d - 1)} END")
        return self.then(text, tin, tout, d)

    def p_insert(self, tin, tout, d):
        if not (isinstance(tin, tuple) and tin[0] == "L"):
            return None
        a = tin[1]
        step = self.gen(("P", a, a), a, d - 1)
        if self.rng.random() < 0.3:  # from the left: reversed, with each step's pair swapped
            text = f"{self.prim('reverse')} | INSERT [2, 1] | {step} END"
        else:
            text = f"INSERT {step} END"
        return self.then(self.use("insertr", text), a, tout, d)

    def p_while(self, tin, tout, d):
        if self.in_loop or not fits(tin, tout):
            return None
        r = self.rng
        if isinstance(tin, tuple) and tin[0] == "L" and r.random() < 0.4:
            if r.random() < 0.5:
                pred = f"[{self.prim('length')}, #{r.choice([0, 1, 2])}] | {self.prim('>')}"
            else:
                pred = f"{self.prim('null')} | {self.prim('~')}"
            return self.use("while", f"WHILE {pred} DO {self.prim(r.choice(['tl', 'tlr']))} END")
        if r.random() < 0.05:
            pred = self.obj(r.choice(["I", "S"]))  # never a boolean: the loop would not end
            return self.use("while", f"WHILE #{pred} DO {self.prim('id')} END")
        self.in_loop = True
        body = self.gen(tin, tin, d - 1)
        self.in_loop = False
        # A counter beside the value bounds the loop.
        return self.use("while", f"[{self.prim('id')}, #{r.choice([0, 1, 2, 3, 4])}] | "
                        f"WHILE [2, #0] | {self.prim('>')} DO [1 | {body}, 2 | {self.prim('sub1')}] END | 1")

    def selectors(self, tin, tout):
        if not isinstance(tin, tuple):
            return []
        if tin[0] == "P":
            return ([s for s in ("1", "2r") if fits(tin[1], tout)] +
                    [s for s in ("2", "1r") if fits(tin[2], tout)])
        if fits(tin[1], tout):
            return [str(self.rng.choice([1, 1, 1, 2, 3, 0])) + self.rng.choice(["", "r"])]
        return []

    def p_select(self, tin, tout, d):
        sel = self.selectors(tin, tout)
        if not sel:
            return None
        s = self.rng.choice(sel)
        return self.use("selectr" if s.endswith("r") else "selectl", s)

    def p_fetch(self, tin, tout, d):
        r = self.rng
        keys = r.sample(KEYS, r.choice([1, 2, 3]))
        entries = [f"[#{k}, {self.gen(tin, tout, d - 1)}]" for k in keys]
        if r.random() < 0.1:
            entries.append("#" + self.obj("X"))
        key = r.choice(keys) if r.random() < 0.9 else "zz"
        if key == "2.0":
            key = "2"  # found through the tolerant equality
        return self.use("fetch", f"[{', '.join(entries)}] | ^{key}")

    def p_out(self, tin, tout, d):
        label = self.rng.choice(["here", "<1,x>", "'a b'", "7"])
        return self.use("out", f"@{label} | {self.gen(tin, tout, d - 1)}")

    def p_user(self, tin, tout, d):
        if self.rng.random() < 0.03:
            # A function without a file, or a path that names nothing.
            return self.use("ghost", self.rng.choice(["ghost", "lib/ghost", "$T/ghost", "/math/arith/+/x"]))
        fns = [fn for fn in self.fns if fits(fn.tout, tout)]
        if not fns:
            return None
        fn = self.rng.choice(fns)
        if fits(tin, fn.tin) and self.rng.random() < 0.5:
            return self.user(fn)
        return f"{self.gen(tin, self.wrong(fn.tin), d - 1)} | {self.user(fn)}"

    def p_apply(self, tin, tout, d):
        """A function carried as data: an object in parentheses, or a definition from def."""
        fns = [fn for fn in self.fns if fits(fn.tout, tout)]
        if fns and self.rng.random() < 0.5:
            fn = self.rng.choice(fns)
            func = f"#{self.path_obj(fn)} | {self.prim('def')}"
            a = fn.tin
        else:
            a = self.rtype()
            func = f"#( {self.gen(a, tout, d - 1)} )"  # "(*" would open a comment
        return f"[{self.gen(tin, a, d - 1)}, {func}] | {self.prim('apply')}"

    def p_prim(self, tin, tout, d):
        options = []
        for name, pin, pout, mark in SIGS:
            env = {}
            if matches(pout, tout, env, True):
                options.append((name, pin, env, mark))
        name, pin, env, mark = self.rng.choice(options)
        right = self.subst(pin, env)
        want = self.wrong(right)
        if mark == "index" and want is right and self.rng.random() < 0.6:
            seq = self.gen(tin, want[1], d - 1)
            return f"[{seq}, #{self.rng.choice([1, 1, 2, 0])}] | {self.prim(name)}"
        if mark != "count" and want is right and right[0] == "P" and self.rng.random() < 0.5:
            # The pair built right before the primitive, each half given the
            # wrong shape now and then, so that the report prints the pair.
            halves = [self.gen(tin, self.wrong(t), d - 1) for t in right[1:]]
            return f"[{halves[0]}, {halves[1]}] | {self.prim(name)}"
        if mark != "count":
            return f"{self.gen(tin, want, d - 1)} | {self.prim(name)}"
        # Counts pass through min, so that lists stay small.
        clamp = f"#{self.rng.choice([2, 3, 4, 6])}] | {self.prim('min')}"
        if name == "iota":
            return f"[{self.gen(tin, 'I', d - 1)}, {clamp} | {self.prim(name)}"
        elem = want[1] if isinstance(want, tuple) and want[0] == "P" else "X"
        return f"[{self.gen(tin, elem, d - 1)}, [{self.gen(tin, 'I', d - 1)}, {clamp}] | {self.prim(name)}"

    def subst(self, t, env):
        if is_var(t):
            if t not in env or env[t] == "X":
                env[t] = self.rtype(1)
            return env[t]
        if isinstance(t, tuple):
            return (t[0], *[self.subst(x, env) for x in t[1:]])
        return t


# ---------------------------------------------------------------------------
# Sessions.


class Session:
    def __init__(self):
        self.files = {}     # path below the scratch directory -> text ($T, $P unexpanded)
        self.cwd = ""       # "" or "lib"
        self.commands = []  # the text of each command, a line or more


def make_session(rng):
    g = Gen(rng)
    s = Session()
    all_fns = make_functions(g, s)
    s.cwd = rng.choice(["", "", "lib"])
    g.folder, g.fns = s.cwd, [fn for fn in all_fns if fn.entry]
    shared = [fn for fn in all_fns if hasattr(fn, "elem") and fn.entry]
    want = rng.randint(8, 20)
    while len(s.commands) < want:
        kind = rng.choices(["expr", "call", "probe", "trace", "depth", "ed", "odd", "deep", "rm", "share", "again"],
                           [10, 5, 3, 1.5, 0.7, 0.5, 0.8, 0.7, 0.3, 9, 4])[0]
        if kind == "share":
            s.commands.append(wrap(g.share_command()))
        elif kind == "again" and shared:
            s.commands += [wrap(c) for c in g.again_commands(rng.choice(shared))]
        elif kind != "again":
            s.commands.append(wrap(make_command(g, kind, all_fns)))
    for fn in all_fns:
        if hasattr(fn, "sample"):
            # A recursion down a nested sequence, applied twice at least:
            # the first application binds its names, the later ones do not.
            g.folder = s.cwd
            f = g.user(fn)
            ways = [f, f"[{f}, 1]", f"[{f}, {f}]", f"[{g.prim('id')}, 1] | [1 | {f}, 2]"]
            s.commands += [f"show {fn.sample(rng)} : {rng.choice(ways)} ;" for _ in range(rng.randint(2, 4))]
    if NO_EXHAUSTION:
        s.commands = [c for c in s.commands if diffshare.HUGE not in c]
    return s, g


def make_functions(g, s):
    """User functions in the scratch directory and in lib below it, each
    calling only those made before it, and a few recursive ones."""
    r = g.rng
    for folder in ("", "lib"):
        g.imports[folder] = set(r.sample(sorted(PRIM_DIR), r.randint(0, len(PRIM_DIR))))
    fns = []
    names = iter(f"fn{i}" for i in range(1, 100))
    for _ in range(r.randint(2, 7)):
        folder = r.choice(["", "", "lib"])
        fn = Fn(next(names), folder, g.rtype(), g.rtype())
        g.folder, g.fns = folder, [f for f in fns if f.entry]
        fn.body = g.gen(fn.tin, fn.tout, r.choice([1, 2, 2, 3, 3, 4]))
        fns.append(fn)
        if r.random() < 0.4:
            fns += recursive(g, folder, next(names))
        if r.random() < 0.6:
            fns += g.shared_defs(Fn, folder, next(names))
    fns.append(Fn("dlen", "", ("L", "X"), "I", entry=False))
    g.folder = ""
    fns[-1].body = (f"IF {g.prim('null')} THEN #0 ELSE {g.prim('tl')} | dlen | "
                    f"{g.prim('add1')} END")
    # Names of the other directory, imported.
    for folder, other in (("", "lib"), ("lib", "")):
        pick = [fn for fn in fns if fn.folder == other and fn.entry and r.random() < 0.3]
        g.user_imports[folder] = {fn.name for fn in pick}
    for fn in fns:
        s.files[(fn.folder + "/" if fn.folder else "") + fn.name] = definition(r, fn)
    for folder in ("", "lib"):
        s.files[(folder + "/" if folder else "") + "%IMPORT"] = import_file(g, folder)
    return fns


def recursive(g, folder, name):
    """A recursive user function that ends: on a shrinking sequence, or on a
    number kept small first (also two functions calling each other)."""
    r = g.rng
    g.folder, g.in_loop = folder, True
    kind = r.choice(["list", "pairs", "slot", "number", "mutual"])
    if kind == "list":
        a, b, c = g.rtype(1), g.rtype(1), g.rtype(1)
        fn = Fn(name, folder, ("L", a), b)
        fn.body = (f"IF {g.prim('null')} THEN #{g.obj(b)} ELSE [1 | {g.gen(a, c, 1)}, "
                   f"{g.prim('tl')} | {name}] | {g.gen(('P', c, b), b, r.choice([1, 2]))} END")
        made = [fn]
    elif kind == "pairs":
        # Two elements at a time: the first operand picks what the second's
        # tl's drop.
        a, b, c = g.rtype(1), g.rtype(1), g.rtype(1)
        fn = Fn(name, folder, ("L", a), b)
        fn.body = (f"IF [{g.prim('length')}, #2] | {g.prim('<')} THEN #{g.obj(b)} ELSE "
                   f"[[1, 2] | {g.gen(('P', a, a), c, 1)}, {g.prim('tl')} | {g.prim('tl')} | {name}] | "
                   f"{g.gen(('P', c, b), b, r.choice([1, 2]))} END")
        made = [fn]
    elif kind == "slot":
        # Down a nested sequence by one of its elements, the others kept, as
        # a tree's insert goes: the argument is <sequence, key>.
        n, a = r.choice([2, 3]), g.rtype(1)
        c = r.randint(1, n)
        t = ("L", ("L", ("L", a)))
        fn = Fn(name, folder, ("P", t, a), t)
        elems = [f"[1 | {i}, 2] | {name}" if i == c else f"1 | {i}" for i in range(1, n + 1)]
        fn.body = f"IF 1 | {g.prim('atom')} THEN 2 ELSE [{', '.join(elems)}] END"

        def nested(r, depth):
            if depth == 0 or r.random() < 0.15:
                return r.choice(["1", "2", "a", "t"])
            return "<" + ", ".join(nested(r, depth - 1) for _ in range(n)) + ">"
        # Arguments of its own shape, for its calls: <nested, key>.
        fn.sample = lambda r: f"<{nested(r, r.randint(1, 5))}, {g.obj(a)}>"
        made = [fn]
    elif kind == "number":
        b = g.rtype(1)
        entry = Fn(name, folder, "N", b)
        step = Fn(name + "r", folder, "N", b, entry=False)
        entry.body = f"[{g.prim('id')}, #{r.randint(2, 7)}] | {g.prim('min')} | {step.name}"
        step.body = (f"IF [{g.prim('id')}, #0] | {g.prim('<=')} THEN {g.gen('N', b, 1)} ELSE "
                     f"[{g.prim('id')}, {g.prim('sub1')} | {step.name}] | "
                     f"{g.gen(('P', 'N', b), b, r.choice([1, 2]))} END")
        made = [entry, step]
    else:
        entry = Fn(name, folder, "N", "B")
        even, odd = Fn(name + "e", folder, "N", "B", entry=False), Fn(name + "o", folder, "N", "B", entry=False)
        entry.body = f"[{g.prim('id')}, #9] | {g.prim('min')} | {even.name}"
        for me, other, base in ((even, odd, "t"), (odd, even, "f")):
            me.body = (f"IF [{g.prim('id')}, #0] | {g.prim('<=')} THEN #{base} ELSE "
                       f"{g.prim('sub1')} | {other.name} END")
        made = [entry, even, odd]
    g.in_loop = False
    return made


def definition(r, fn):
    note = "(* made by difftest *)\n" if r.random() < 0.2 else ""
    return note + wrap(f"DEF {fn.name} AS {fn.body};", r.choice([60, 120, 200])) + "\n"


def wrap(text, width=200):
    """Breaks a line between tokens: the input stream reads at most 254
    characters of a line at a time, and a token cut there is two tokens."""
    words, word, quote = [], "", None
    for c in text:
        if quote:
            quote = None if c == quote else quote
        elif c in "\"'" and word == "" or c in "\"'" and word[-1:] in "<#@^ ,":
            quote = c
        elif c == " ":
            words.append(word)
            word = ""
            continue
        word += c
    words.append(word)
    lines = [""]
    for w in words:
        if lines[-1] and len(lines[-1]) + len(w) >= width:
            lines.append("    ")
        lines[-1] += (" " if lines[-1].strip() else "") + w
    return "\n".join(lines)


def import_file(g, folder):
    lines = []
    for d in ("sys", "math/arith", "math/logic"):
        names = sorted(n for n in g.imports[folder] if PRIM_DIR[n] == d)
        if names:
            lines.append(f"FROM /{d} IMPORT {', '.join(names)};")
    users = sorted(g.user_imports[folder])
    if users:
        lines.append(f"FROM $T{'' if folder else '/lib'} IMPORT {', '.join(users)};")
    return "\n".join(lines) + "\n"


def make_command(g, kind, fns):
    r = g.rng
    entries = [fn for fn in fns if fn.entry]
    if kind == "expr":
        tin = ("L", g.rtype(1)) if r.random() < 0.4 else g.rtype()
        expr = g.gen(tin, g.rtype(), r.choice([1, 2, 2, 3, 3, 4]))
        return f"show {g.obj(g.wrong(tin))} : {expr} ;"
    if kind == "call":
        fn = r.choice(entries)
        if hasattr(fn, "sample") and r.random() < 0.7:
            # Held once, and shared at the top.
            f = g.user(fn)
            return f"show {fn.sample(r)} : {r.choice([f, f'[{f}, 1]', f'[{f}, {f}]'])} ;"
        if r.random() < 0.15:  # through def and apply
            return f"show <{g.obj(fn.tin)}, {g.path_obj(fn)}> : [1, 2 | {g.prim('def')}] | {g.prim('apply')} ;"
        return f"show {g.obj(g.wrong(fn.tin))} : {g.user(fn)} ;"
    if kind == "probe":
        name, pin, _, mark = r.choice(SIGS)
        arg = g.small_obj() if mark == "count" else g.obj(g.wrong(g.subst(pin, {})))
        return f"show {arg} : {g.prim(name)} ;"
    if kind == "trace":
        return trace_command(g, entries)
    if kind == "depth":
        return f"depth {r.choice(['0', '1', '2', '3', '5', '-1', 'x'])}"
    if kind == "ed":
        g.used["ed"] += 1
        if r.random() < 0.3:
            return "ed %IMPORT"
        if r.random() < 0.15:
            # A primitive gives up its built-in code and has no file from then
            # on (there is no /math on the host, so nothing is run or read).
            return f"ed {g.prim(r.choice([n for n in PRIM_DIR if PRIM_DIR[n] != 'sys']))}"
        return f"ed {g.user(r.choice(fns))}"
    if kind == "rm":
        g.used["rm"] += 1
        return f"rm {g.user(r.choice(entries))}"
    if kind == "deep":
        return deep_command(g)
    return odd_command(g, entries)


def trace_command(g, entries):
    r = g.rng
    g.used["trace"] += 1
    on = r.random() < 0.6
    # Not the functions on shared sequences: a trace prints every step of
    # them on hundreds of cells.
    entries = [fn for fn in entries if not hasattr(fn, "elem")] or entries[:1]
    names = r.sample(entries, min(len(entries), r.randint(1, 2)))
    refs = [g.user(fn) for fn in names]
    if r.random() < 0.3:
        prim = r.choice(["+", "*", "length", "reverse", "=", "and", "explode", "pick", "cat"])
        refs.append(g.prim(prim))
    return f"trace {'on' if on else 'off'} {', '.join(refs)} ;"


def deep_command(g):
    """Deep nesting of expressions, of objects, and of recursion."""
    r = g.rng
    g.used["deep"] += 1
    n = r.randint(5, 40)
    kind = r.choice(["each", "construct", "compose", "elsif", "recursion"])
    if kind == "each":
        return f"show {'<' * n}1{'>' * n} : {'EACH ' * n}{g.prim('add1')}{' END' * n} ;"
    if kind == "construct":
        return f"show 1 : {'[' * n}{g.prim('id')}{']' * n} ;"
    if kind == "compose":
        return f"show {r.randint(-3, 3)} : {' | '.join(g.prim(r.choice(['add1', 'sub1'])) for _ in range(n * 5))} ;"
    if kind == "elsif":
        arms = " ".join(f"ELSIF [{g.prim('id')}, #{i}] | {g.prim('=')} THEN #{i}" for i in range(1, n))
        return (f"show {r.randint(0, n + 1)} : IF [{g.prim('id')}, #0] | {g.prim('=')} THEN #zero "
                f"{arms} ELSE #none END ;")
    # The deep recursion is never traced, so that its output stays small.
    return f"show {r.randint(50, 2000)} : {g.prim('iota')} | {g.user(Fn('dlen', '', 'X', 'X'))} ;"


ODD = [
    "show 1 : /sys/each ;",
    "show <1, <<math,arith,add1>,<sys,id>>> : /sys/apply ;",
    "show <1, <>> : /sys/apply ;",
    "show <1, <5>> : /sys/apply ;",
    "show <1, 2> : /sys/apply ;",
    "show <1, <$P,nothing>> : /sys/apply ;",
    "show <<1,2>, <<sys,each>,<math,arith,\"+\">>> : /sys/apply ;",
    "show 3 : $T/nofile ;",
    "show 3 : $T ;",
    "show <$P> : /sys/def ;",
    "show <math,arith,\"+\"> : /sys/def ;",
    "show 7 : /sys/def ;",
    "show ? : /sys/id ;",
    "show <1,?,3> : EACH /math/arith/add1 END ;",
    "show ? : #5 ;",
    "show 1 : #? ;",
    "show (EACH /math/arith/add1 END) : /sys/id ;",
    "show <x> : [] ;",
    "show <<1,2>, (EACH /math/arith/add1 END)> : /sys/apply ;",
    # Malformed forms, only to be had as objects: internal errors.
    "show <1, <<sys,each>>> : /sys/apply ;",
    "show <1, <<sys,if>, <sys,id>>> : /sys/apply ;",
    "show <<1,2>, <<sys,selectl>, a>> : /sys/apply ;",
    "show <1, <<sys,constant>, 1, 2>> : /sys/apply ;",
    "show <<1,2>, <<sys,while>, <sys,id>>> : /sys/apply ;",
    "show <<1,2>, <<sys,fetch>>> : /sys/apply ;",
    "show <<1,2>, <<sys,insertr>>> : /sys/apply ;",
    "show <1, <<$P,nothing>, <sys,id>>> : /sys/apply ;",
]


def odd_command(g, entries):
    r = g.rng
    g.used["odd"] += 1
    if r.random() < 0.3:
        fn = r.choice(entries)
        return f"show {g.path_obj(fn)} : {g.prim('def')} ;"
    return r.choice(ODD)


# ---------------------------------------------------------------------------
# Running and comparing.


def expand(text, tdir):
    return text.replace("$T", tdir).replace("$P", ",".join(tdir.strip("/").split("/")))


def lay_out(tdir, files):
    for name in os.listdir(tdir):
        path = os.path.join(tdir, name)
        shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
    os.mkdir(os.path.join(tdir, "lib"))
    for name, text in files.items():
        with open(os.path.join(tdir, name), "w", encoding="utf-8") as f:
            f.write(expand(text, tdir))


def run(kel, tdir, session, commands, walker, timeout=TIMEOUT):
    lay_out(tdir, session.files)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tdir,
           "EDITOR": "/bin/true", "KELDIR": "/bin/true"}
    for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    if walker:
        env["KEL_WALKER"] = "1"
    stdin = expand("".join(c + "\n" for c in commands), tdir).encode()
    try:
        p = subprocess.run([kel], input=stdin, capture_output=True, env=env, timeout=timeout,
                           cwd=os.path.join(tdir, session.cwd), preexec_fn=None if NO_EXHAUSTION else limit_data)
        return p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired:
        return b"", b"", "timed out"


def limit_data():
    resource.setrlimit(resource.RLIMIT_DATA, (DATA_LIMIT, DATA_LIMIT))


def sanitized(kel):
    with open(kel, "rb") as f:
        return b"__asan_init" in f.read()


def both(kel, tdir, session, commands, timeout=TIMEOUT):
    return run(kel, tdir, session, commands, False, timeout), run(kel, tdir, session, commands, True, timeout)


OPENERS = ("IF", "EACH", "FILTER", "INSERT", "WHILE")


def steps(expr):
    """The steps of a composition at its top level; constructions, forms,
    parenthesised functions and quoted atoms count as inside one step."""
    parts, depth, start, i, n = [], 0, 0, 0, len(expr)
    while i < n:
        c = expr[i]
        if c in "\"'" and (i == 0 or expr[i - 1] in "<#@^ ,[("):
            j = expr.find(c, i + 1)
            i = n if j < 0 else j + 1
            continue
        if c in "[(":
            depth += 1
        elif c in "])":
            depth -= 1
        elif c.isalpha() and (i == 0 or not (expr[i - 1].isalnum() or expr[i - 1] in "/$_")):
            j = i
            while j < n and (expr[j].isalnum() or expr[j] == "_"):
                j += 1
            word = expr[i:j]
            depth += word in OPENERS
            depth -= word == "END"
            i = j
            continue
        elif c == "|" and depth == 0:
            parts.append(expr[start:i].strip())
            start = i + 1
        i += 1
    parts.append(expr[start:].strip())
    return parts


def shorter_texts(text):
    """text with one step of its composition left out, each way there is: the
    steps of a show command's function or of a definition's body."""
    m = re.match(r"(?s)(show .*? : )(.*)( ;)$", text) or re.match(r"(?s)(.*?DEF \S+ AS )(.*)(;\s*)$", text)
    if not m:
        return
    count = re.match(r"show (\d+) : ", text)
    if count and int(count.group(1)) <= 100000:  # a shorter sequence from iota
        n = int(count.group(1))
        for k in sorted({0, 1, 2, 3, n // 2, n - 1}):
            if 0 <= k < n:
                yield f"show {k} : " + text[count.end():]
    parts = steps(" ".join(m.group(2).split()))
    if len(parts) < 2:
        return
    for i in range(len(parts)):
        yield m.group(1) + wrap(" | ".join(parts[:i] + parts[i + 1:])) + m.group(3)


def minimise(kel, tdir, session):
    """Drops commands, then files, then steps of the commands and
    definitions left, while the engines still disagree."""
    deadline = time.monotonic() + MINIMISE_SECONDS

    def differs(files, cmds):
        if time.monotonic() > deadline:
            return False
        trial = Session()
        trial.files, trial.cwd = files, session.cwd
        # A step left out can make a loop that does not end.
        a, b = both(kel, tdir, trial, cmds, TRIAL_TIMEOUT)
        return a != b and "timed out" not in (a[2], b[2])

    files, cmds = dict(session.files), list(session.commands)
    chunk = max(1, len(cmds) // 2)
    while chunk >= 1:
        i = 0
        while i < len(cmds):
            if differs(files, cmds[:i] + cmds[i + chunk:]):
                cmds = cmds[:i] + cmds[i + chunk:]
            else:
                i += chunk
        chunk //= 2
    for name in sorted(files):
        fewer = {k: v for k, v in files.items() if k != name}
        if differs(fewer, cmds):
            files = fewer
    progress = True
    while progress:
        progress = False
        for i in range(len(cmds)):
            for text in shorter_texts(cmds[i]):
                if differs(files, cmds[:i] + [text] + cmds[i + 1:]):
                    cmds[i], progress = text, True
                    break
        for name in sorted(files):
            for text in shorter_texts(files[name]):
                if differs({**files, name: text}, cmds):
                    files[name], progress = text, True
                    break
    small = Session()
    small.files, small.cwd, small.commands = files, session.cwd, cmds
    return small


def session_text(session, commands):
    files = [f"--- file $T/{name}\n{text.rstrip()}" for name, text in sorted(session.files.items())]
    return "\n".join(files + ["--- stdin\n" + "\n".join(commands)])


def describe(tdir, session, commands, compiled, walker):
    limit = "" if NO_EXHAUSTION else f", data limited to {DATA_LIMIT >> 20} MiB (ulimit -d {DATA_LIMIT >> 10})"
    out = [f"scratch directory $T = {tdir}, started in $T/{session.cwd}{limit}", session_text(session, commands)]
    for label, x, y in (("stdout", compiled[0], walker[0]), ("stderr", compiled[1], walker[1])):
        if x != y:
            lines = difflib.unified_diff(y.decode(errors="replace").splitlines(True),
                                         x.decode(errors="replace").splitlines(True),
                                         "walker", "compiled", lineterm="")
            out.append(f"--- {label} differs\n" + "".join(l if l.endswith("\n") else l + "\n" for l in lines))
    if compiled[2] != walker[2]:
        out.append(f"--- exit status: compiled {compiled[2]}, walker {walker[2]}")
    return "\n".join(out)


def segments(stdout):
    """The output of each command: the text after its prompt. A prompt starts
    a line or follows another prompt ("/sys/takel> " holds no prompt)."""
    text = stdout.decode(errors="replace")
    cuts, i = [], text.find("kel> ")
    while i >= 0:
        if i == 0 or text[i - 1] == "\n" or (cuts and cuts[-1] + 5 == i):
            cuts.append(i)
        i = text.find("kel> ", i + 1)
    return [text[a + 5:b] for a, b in zip(cuts, cuts[1:] + [len(text)])]


def check_session(kel, tdir, seed, index, stats):
    session, g = make_session(random.Random(f"{seed}/{index}"))
    compiled, walker = both(kel, tdir, session, session.commands)
    if stats is not None:
        stats["used"].update(g.used)
        stats["bytes"].append(len(walker[0]))
        for cmd, seg in zip(session.commands, segments(walker[0])):
            if cmd.startswith("show"):
                lines = seg.rstrip("\n").split("\n")
                stats["shows"] += 1
                stats["real"] += lines[-1] != "?"
                stats["clean"] += len(lines) == 1
    fault = next((f for f in GENERATOR_FAULTS if f.encode() in walker[0] + walker[1]), None)
    if len(segments(walker[0])) != len(session.commands) + 1 and walker[2] == 0:
        fault = "commands that are not read one by one"
    if walker[2] == "timed out":
        fault = "a run that does not end"
    if compiled == walker and fault is None:
        return None
    head = f"session {index} of seed {seed}"
    if fault:
        return f"{head}: the generator made {fault}\n" + describe(tdir, session, session.commands, compiled, walker)
    if compiled[2] == "timed out":
        return f"{head}: the compiled engine does not end\n" + describe(tdir, session, session.commands, compiled, walker)
    small = minimise(kel, tdir, session)
    compiled, walker = both(kel, tdir, small, small.commands)
    return (f"{head}: the engines disagree (rerun: difftest.py KEL --seed {seed} --session {index})\n"
            + describe(tdir, small, small.commands, compiled, walker))


def report_stats(stats):
    shows = max(1, stats["shows"])
    print(f"{stats['shows']} show commands: {100 * stats['real'] // shows}% real results, "
          f"{100 * stats['clean'] // shows}% without any error report")
    b = sorted(stats["bytes"])
    print(f"output per session: median {b[len(b) // 2]} bytes, largest {b[-1]}")
    used = stats["used"]
    print("forms: " + ", ".join(f"{f} {used['form ' + f]}" for f in FORMS))
    print("others: " + ", ".join(f"{k} {used[k]}" for k in ("user call", "form ghost", "trace", "ed", "rm", "deep", "odd")))
    print("sharing: " + ", ".join(f"{k[6:]} {v}" for k, v in sorted(used.items()) if k.startswith("share ")))
    registered = registered_names()
    print(f"registered built-ins read from src/: {sum(len(v) for v in registered.values())}")
    missing = [f"/{d}/{n}" for d, names in sorted(registered.items())
               for n in sorted(names) if n not in FORMS and used["prim " + n] == 0]
    unknown = [f"/{d}/{n}" for d, names in registered.items()
               for n in names if n not in FORMS and n not in PRIM_DIR]
    print("registered primitives never used: " + (", ".join(missing) or "none"))
    if unknown:
        print("registered primitives the generator does not know: " + ", ".join(sorted(unknown)))


def main():
    ap = argparse.ArgumentParser(description="Compare the compiled engine with the walker.")
    ap.add_argument("kel")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--sessions", type=int, help="how many sessions (150 unless --seconds is given)")
    ap.add_argument("--seconds", type=float, help="keep making sessions for this long")
    ap.add_argument("--session", type=int, help="run this one session only")
    ap.add_argument("--stats", action="store_true")
    ap.add_argument("--print", action="store_true", help="print the sessions, run nothing")
    args = ap.parse_args()
    if args.session is not None:
        indices = [args.session]
    elif args.seconds is not None:
        indices = range(args.sessions if args.sessions is not None else 1 << 62)
    else:
        indices = range(args.sessions if args.sessions is not None else 150)
    if args.print:
        for i in indices:
            s, _ = make_session(random.Random(f"{args.seed}/{i}"))
            print(f"=== session {i}, started in $T/{s.cwd}\n" + session_text(s, s.commands))
        return
    kel = os.path.abspath(args.kel)
    global NO_EXHAUSTION
    NO_EXHAUSTION = sanitized(kel)
    stats = {"shows": 0, "real": 0, "clean": 0, "bytes": [], "used": collections.Counter()} if args.stats else None
    # Letters only, so that paths print unquoted; short, so that file paths fit.
    tdir = tempfile.mkdtemp(prefix="kd", dir="/tmp")
    while not all(c in string.ascii_letters for c in os.path.basename(tdir)):
        os.rmdir(tdir)
        tdir = tempfile.mkdtemp(prefix="kd", dir="/tmp")
    failed = ran = 0
    stop = time.monotonic() + args.seconds if args.seconds is not None else None
    try:
        for i in indices:
            if stop is not None and time.monotonic() > stop:
                break
            ran += 1
            fault = check_session(kel, tdir, args.seed, i, stats)
            if fault:
                failed += 1
                print("FAIL " + fault)
    finally:
        shutil.rmtree(tdir, ignore_errors=True)
    if stats is not None:
        report_stats(stats)
    print(f"seed {args.seed}: {ran - failed} of {ran} sessions agree")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
