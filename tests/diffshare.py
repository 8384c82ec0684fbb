"""Values whose parts are shared at run time, for the differential test.

A sequence made fresh by iota is held once; the steps made here then share
its cells and elements: [id,id], apndl/apndr of a value onto itself or its
tail, distl/distr rows, repeat, trans, the same selector twice, a tail
dropped at the head, the middle or the end, state tuples of WHILE loops
holding one list twice. What follows consumes the shared value: FILTER,
EACH, INSERT, tl, folds of pairs, distl/distr filters, IF on composite tests,
WHILE loops, and user definitions built the same way (recursive ones too),
each applied several times in a session. Lengths sit around the sizes where
the storage and the engine change their ways (buffers of 64 values, pages of
256 cells), and now and then a shape is wrong, an element is a bottom or the
cells run out.

SharedGen is a mixin of difftest's Gen: it uses its rng, prim, user, gen,
obj and fits.
"""

# Lengths of the fresh sequences: small ones mostly, and the sizes on both
# sides of a fixed buffer (64 values) and of a page of cells (256).
SMALL = [0, 1, 2, 3, 4, 5]
LIMITS = [63, 64, 65, 66, 127, 128, 129, 255, 256, 257, 258, 511, 512, 513]
# More cells than any pool grants: iota reports the exhaustion at once.
HUGE = "2000000000"
# A longer result is printed through an observer, so that output stays small.
PRINT_WHOLE = 40

ELEMS = ["I", "I", "I", "X", "B", "P", "L", "S"]


def is_list(t):
    return isinstance(t, tuple) and t[0] == "L"


def is_pair(t):
    return isinstance(t, tuple) and t[0] == "P"


def numeric(t):
    return t in ("I", "N")


def elem_of(t):
    return t[1] if is_list(t) else "X"


class SharedGen:
    # -- fresh sequences ----------------------------------------------------

    def length(self):
        r = self.rng
        return r.choice(SMALL) if r.random() < 0.45 else r.choice(LIMITS)

    def source(self, elem=None):
        """A fresh sequence: (argument, steps that make it, its type, its length)."""
        r, P = self.rng, self.prim
        self.used["share source"] += 1
        elem = elem or r.choice(ELEMS)
        n = self.length()
        arg = str(n)
        if r.random() < 0.015:
            arg, n = HUGE, 1 << 31
        elif r.random() < 0.015:
            arg = "?"
        maps = {
            "I": ["", f"EACH [{P('id')}, #7] | {P('mod')} END", f"{P('reverse')}"],
            "X": [f"EACH IF {P('odd')} THEN {P('patom')} ELSE {P('id')} END END",
                  f"EACH IF [{P('id')}, #3] | {P('<')} THEN [{P('id')}] ELSE {P('id')} END END"],
            "B": [f"EACH {P('odd')} END"],
            "P": [f"EACH [{P('id')}, [{P('id')}, #3] | {P('mod')}] END", f"EACH [{P('id')}, {P('id')}] END"],
            "L": [f"EACH [{P('id')}, #3] | {P('min')} | {P('iota')} END",
                  f"EACH [{P('id')}, #2] | {P('repeat')} END"],
            "S": [f"EACH {P('patom')} END"],
        }
        steps = [P("iota")]
        m = r.choice(maps[elem])
        if m:
            steps.append(m)
        if r.random() < 0.03 and n >= 1:
            # One element a bottom: the whole sequence is one.
            steps.append(f"EACH IF [{P('id')}, #{r.randint(0, 2)}] | {P('=')} THEN #? ELSE {P('id')} END END")
        t = ("L", {"P": ("P", "I", "I"), "L": ("L", "I")}.get(elem, elem))
        return arg, " | ".join(steps), t, n

    # -- sharing ------------------------------------------------------------

    def position(self, n):
        """An index at the head, in the middle or at the end of n cells."""
        n = min(n, 600)
        return self.rng.choice([0, 1, n // 2, max(n - 1, 0), n])

    def sharer(self, t, n, nested=False):
        """Steps that share parts of a sequence of type t: (text, type).
        Nested in another sharer on a long sequence, none that squares its
        size: a report would print all of it."""
        r, P = self.rng, self.prim
        e = elem_of(t)
        k = self.position(n)
        idx = max(1, k)
        rows = [
            (f"[{P('id')}, {P('id')}] | {P('apndl')}", ("L", "X")),
            (f"[{P('id')}, {P('tl')}] | {P('apndl')}", ("L", "X")),
            (f"[1, {P('id')}] | {P('apndl')}", t),
            (f"[{P('id')}, {P('id')}] | {P('apndr')}", ("L", "X")),
            (f"[{P('tl')}, {P('id')}] | {P('apndr')}", ("L", "X")),
            (f"[{P('id')}, 1r] | {P('apndr')}", t),
            (f"[{P('id')}, {P('id')}] | {P('distl')}", ("L", ("P", t, e))),
            (f"[{P('id')}, {P('id')}] | {P('distr')}", ("L", ("P", e, t))),
            (f"[{P('tl')}, 1] | {P('distr')}", ("L", ("P", e, e))),
            (f"[1, {P('tl')}] | {P('distl')}", ("L", ("P", e, e))),
            (f"[{P('id')}, #{r.choice([0, 1, 2, 3])}] | {P('repeat')}", ("L", t)),
            (f"[{P('id')}, {P('id')}, {P('id')}] | {P('trans')}", ("L", ("L", e))),
            (f"[{P('id')}, {P('reverse')}] | {P('trans')}", ("L", ("L", e))),
            (f"[{P('id')}, [{P('id')}, #{k}] | {P('dropl')}] | {P('cat')}", t),
            (f"[[{P('id')}, #{k}] | {P('takel')}, [{P('id')}, #{k}] | {P('dropl')}] | {P('cat')}", t),
            (f"[{P('id')}, [{P('id')}, #{idx}] | {P('pick')}] | {P('apndr')}", t),
            (f"EACH [{P('id')}, {P('id')}] END", ("L", ("P", e, e))),
            (f"[{P('id')}, {P('id')}] | {P('cat')}", t),
        ]
        if nested and n > PRINT_WHOLE:
            rows = [row for row in rows if "distl" not in row[0] and "distr" not in row[0]]
        self.used["share sharer"] += 1
        return r.choice(rows)

    def pair_sharer(self, t, n):
        """A pair whose halves share cells of a sequence of type t."""
        r, P = self.rng, self.prim
        k = self.position(n)
        rows = [
            (f"[{P('id')}, {P('id')}]", ("P", t, t)),
            ("[1, 1]", ("P", elem_of(t), elem_of(t))),
            (f"[{P('id')}, [{P('id')}, #{k}] | {P('dropl')}]", ("P", t, t)),
            (f"[[{P('id')}, #{k}] | {P('dropl')}, {P('id')}]", ("P", t, t)),
            (f"[{P('tl')}, {P('id')}]", ("P", t, t)),
            (f"[{P('id')}, {P('tl')} | {P('tl')}]", ("P", t, t)),
        ]
        self.used["share pair"] += 1
        return r.choice(rows)

    # -- element functions ----------------------------------------------------

    def elem_test(self, e):
        """A predicate on elements of type e, spelled one of several ways."""
        r, P = self.rng, self.prim
        k = r.choice([0, 1, 2, 3, 64, 65, 128, 256])
        rows = [P("atom"), P("numeric"), P("pair"), P("boolean"),
                f"[{P('atom')}, {P('numeric')}] | {P('and')}",
                f"IF {P('pair')} THEN #f ELSE {P('atom')} END",
                f"[{P('id')}, {P('id')}] | {P('=')}"]
        if numeric(e):
            rows += [f"[{P('id')}, #{k}] | {P('<')}", f"[#{k}, {P('id')}] | {P('>')}",
                     f"[{P('id')}, #{k}] | {P('>=')}", P("odd"), f"{P('odd')} | {P('~')}",
                     f"[{P('id')}, #3] | {P('mod')} | [{P('id')}, #0] | {P('=')}",
                     f"[[{P('id')}, #{k}] | {P('<')}, {P('odd')}] | {P('or')}",
                     f"IF {P('odd')} THEN [{P('id')}, #{k}] | {P('<')} ELSE #t END"] * 2
        elif is_list(e):
            rows += [P("null"), f"{P('null')} | {P('~')}", f"[{P('length')}, #2] | {P('<')}",
                     f"[#2, {P('length')}] | {P('>')}"] * 2
        elif is_pair(e):
            rows += [f"[1, 2] | {P('<')}", f"[2, 1] | {P('>')}", f"1 | {P('odd')}",
                     f"[2, #1] | {P('=')}"] * 2
        elif e == "B":
            rows += [P("id"), P("~")] * 2
        if r.random() < 0.05:
            rows = [f"[{P('id')}, #{k}] | {P('<')}", f"1 | {P('atom')}", f"{P('length')} | {P('odd')}"]
        self.used["share test"] += 1
        return r.choice(rows)

    def elem_fn(self, e):
        """A function for EACH on elements of type e: (text, result type)."""
        r, P = self.rng, self.prim
        rows = [(P("id"), e), (f"[{P('id')}, {P('id')}]", ("P", e, e)), (f"#{r.choice([0, 1, 'a'])}", "I"),
                (P("atom"), "B"), (f"[{P('id')}]", ("L", e))]
        if numeric(e):
            rows += [(f"[{P('id')}, #{r.randint(1, 3)}] | {P('+')}", "I"), (P("add1"), "I"),
                     (f"[{P('id')}, {P('id')}] | {P('*')}", "I"),
                     (f"IF [{P('id')}, #9] | {P('<')} THEN {P('add1')} ELSE {P('id')} END", "I")] * 2
        elif is_list(e):
            rows += [(P("length"), "I"), ("1", elem_of(e)), (P("reverse"), e), (P("tl"), e),
                     (f"[{P('id')}, {P('id')}] | {P('apndl')}", ("L", "X"))] * 2
        elif is_pair(e):
            rows += [("1", e[1]), ("2", e[2]), ("[2, 1]", ("P", e[2], e[1]))] * 2
            if numeric(e[1]) and numeric(e[2]):
                rows += [(P("+"), "I"), (P("*"), "I"), (f"[2, 1] | {P('-')}", "I")]
        if r.random() < 0.05:
            rows = [("1", "X"), (P("tl"), "X"), (f"[{P('id')}, #1] | {P('+')}", "I")]
        return r.choice(rows)

    def insert_step(self, e):
        r, P = self.rng, self.prim
        rows = ["1", "2", "[2, 1] | 1"]
        if numeric(e):
            rows += [P("+"), P("max"), P("min"), f"[2, 1] | {P('-')}", f"[1, 2] | {P('+')}"] * 2
        elif is_list(e):
            rows += [P("cat"), f"[1, 2 | {P('length')}] | {P('apndr')}"]
        elif e == "B":
            rows += [P("and"), P("or")]
        return r.choice(rows)

    # -- consumers ------------------------------------------------------------

    def consume(self, t, n, d):
        """Steps taking a value of type t (a sequence of about n cells when
        one) onward: (text, type)."""
        r = self.rng
        if d <= 0 or r.random() < 0.15:
            return None, t
        if is_pair(t):
            return self.consume_pair(t, n, d)
        if not is_list(t):
            return None, t
        return self.consume_list(t, n, d)

    def chain(self, t, n, d):
        """One to three consumers joined."""
        parts = []
        for _ in range(self.rng.choice([1, 1, 2, 3])):
            text, t = self.consume(t, n, d)
            if text:
                parts.append(text)
        return " | ".join(parts), t

    def consume_pair(self, t, n, d):
        r, P = self.rng, self.prim
        a, b = t[1], t[2]
        ca, ta = self.chain(a, n, d - 1)
        cb, tb = self.chain(b, n, d - 1)
        rows = [(f"1 | {ca}" if ca else "1", ta), (f"2 | {cb}" if cb else "2", tb),
                (f"[{'1 | ' + ca if ca else '1'}, {'2 | ' + cb if cb else '2'}]", ("P", ta, tb)),
                ("[2, 1]", ("P", b, a)), (P("="), "B")]
        if is_list(b):
            rows += [(P("apndl"), ("L", "X")), (P("distl"), ("L", ("P", a, elem_of(b))))] * 2
        if is_list(a):
            rows += [(P("apndr"), ("L", "X")), (P("distr"), ("L", ("P", elem_of(a), b)))] * 2
        if is_list(a) and is_list(b):
            rows += [(P("cat"), a), (P("trans"), ("L", ("L", elem_of(a)))), (P("longer"), "B")]
        return r.choice(rows)

    def consume_list(self, t, n, d):
        r, P = self.rng, self.prim
        e = elem_of(t)
        k = self.position(n)
        choices = [
            (self.c_filter, 5), (self.c_each, 4), (self.c_insert, 2), (self.c_basic, 3),
            (self.c_share, 3), (self.c_while, 2.5), (self.c_if, 2), (self.c_fold, 2 if numeric(e) else 0.2),
            (self.c_distfilter, 2 if numeric(e) else 0.2), (self.c_user, 2), (self.c_random, 0.5),
        ]
        fns, weights = zip(*choices)
        return r.choices(fns, weights)[0](t, e, n, k, d)

    def c_filter(self, t, e, n, k, d):
        self.used["share filter"] += 1
        return f"FILTER {self.elem_test(e)} END", t

    def c_each(self, t, e, n, k, d):
        f, te = self.elem_fn(e)
        return f"EACH {f} END", ("L", te)

    def c_insert(self, t, e, n, k, d):
        return f"INSERT {self.insert_step(e)} END", e

    def c_basic(self, t, e, n, k, d):
        r, P = self.rng, self.prim
        rows = [(P("tl"), t), (P("tlr"), t), (P("reverse"), t), (P("length"), "I"), (P("null"), "B"),
                (f"[{P('id')}, #{k}] | {P('takel')}", t), (f"[{P('id')}, #{k}] | {P('dropl')}", t),
                (f"[{P('id')}, #{k}] | {P('dropr')}", t), (f"[{P('id')}, #{max(k, 1)}] | {P('pick')}", e)]
        if is_list(e):
            rows += [(P("trans"), ("L", ("L", elem_of(e)))), (P("cat"), e)] * 2
        return r.choice(rows)

    def c_share(self, t, e, n, k, d):
        text, t2 = self.sharer(t, n, True) if self.rng.random() < 0.7 else self.pair_sharer(t, n)
        more, t3 = self.consume(t2, n, d - 1)
        return (f"{text} | {more}" if more else text), t3

    def c_while(self, t, e, n, k, d):
        """A loop over a state tuple that holds the sequence, often twice."""
        r, P = self.rng, self.prim
        self.used["share while"] += 1
        more = f"{P('null')} | {P('~')}"
        bound = r.choice([0, 1, 2, 64, 65, 256])
        sel, tsel = r.choice([("1", t), ("2", t), ("[2, 3]", ("P", t, "I")), ("[3, 1]", ("P", "I", t))])
        rows = [
            (f"[{P('id')}, #<>] | WHILE 1 | {more} DO [1 | {P('tl')}, [1 | 1, 2] | {P('apndl')}] END | 2", t),
            (f"[{P('id')}, {P('id')}, #0] | WHILE [1 | {P('length')}, #{bound}] | {P('>')} DO "
             f"[1 | {P('tl')}, 2, 3 | {P('add1')}] END | {sel}", tsel),
            (f"[{P('id')}, {P('id')}] | WHILE 2 | {more} DO [[1, 2 | 1] | {P('apndr')}, 2 | {P('tl')}] END | 1", t),
            (f"[{P('id')}, {P('id')}] | WHILE [#{bound}, 1 | {P('length')}] | {P('<')} DO [1 | {P('tlr')}, 2] END", ("P", t, t)),
            (f"[{P('id')}, #<>, #<>] | WHILE 1 | {more} DO IF 1 | 1 | {self.elem_test(e)} THEN "
             f"[1 | {P('tl')}, [1 | 1, 2] | {P('apndl')}, 3] ELSE [1 | {P('tl')}, 2, [1 | 1, 3] | {P('apndl')}] END "
             f"END | [2, 3]", ("P", t, t)),
        ]
        if numeric(e):
            rows.append((f"[{P('id')}, #0] | WHILE 1 | {more} DO [1 | {P('tl')}, [2, 1 | 1] | {P('+')}] END | 2", "I"))
        return r.choice(rows)

    def c_if(self, t, e, n, k, d):
        r, P = self.rng, self.prim
        k = r.choice([0, 1, 2, 64, 65, 256, 257])
        tests = [P("null"), f"{P('null')} | {P('~')}", f"[{P('length')}, #{k}] | {P('<')}",
                 f"[#{k}, {P('length')}] | {P('>')}", f"[{P('length')}, #{k}] | {P('=')}",
                 f"[{P('tl')} | {P('null')}, {P('null')}] | {P('or')}",
                 f"[{P('null')} | {P('~')}, [{P('length')}, #{k}] | {P('<=')}] | {P('and')}",
                 f"{P('length')} | [{P('id')}, #2] | {P('mod')} | [#0, {P('id')}] | {P('=')}",
                 f"1 | {self.elem_test(e)}", f"{P('tl')} | {P('null')}"]
        then, tt = self.chain(t, n, d - 1)
        other = r.choice([P("id"), P("reverse"), P("tl")]) if tt == t else None
        if other is None:
            other, to = self.chain(t, n, d - 1)
        return f"IF {r.choice(tests)} THEN {then or P('id')} ELSE {other or P('id')} END", tt

    def c_fold(self, t, e, n, k, d):
        """Folds over pairs: of the elements with themselves, of two rows."""
        r, P = self.rng, self.prim
        op = r.choice([P("*"), P("+"), P("-"), P("max")])
        fold = r.choice([P("+"), P("max"), P("-")])
        rows = [f"EACH [{P('id')}, {P('id')}] END | EACH {op} END | INSERT {fold} END",
                f"[{P('id')}, {P('reverse')}] | {P('trans')} | EACH {op} END | INSERT {fold} END",
                f"[{P('id')}, {P('id')}] | {P('trans')} | EACH {op} END | INSERT {fold} END",
                f"[{P('id')}, {P('id')}] | {P('distr')} | EACH 1 END | INSERT {fold} END",
                f"EACH [{P('id')}, #2] END | EACH {op} END | INSERT {fold} END"]
        self.used["share fold"] += 1
        return r.choice(rows), "I"

    def c_distfilter(self, t, e, n, k, d):
        """Partitions in the quicksort manner: rows of the tail against the
        head, filtered, then the elements taken back."""
        r, P = self.rng, self.prim
        lt = r.choice([f"[1, 2] | {P('<')}", f"[2, 1] | {P('>')}", f"[1, 2] | {P('>=')}", f"[2, 1] | {P('<=')}"])
        rows = [f"[{P('tl')}, 1] | {P('distr')} | FILTER {lt} END | EACH 1 END",
                f"[1, {P('tl')}] | {P('distl')} | FILTER {lt} END | EACH 2 END",
                f"[{P('id')}, 1] | {P('distr')} | FILTER {lt} END | EACH 1 END",
                f"[1r, {P('id')}] | {P('distl')} | FILTER {lt} END | EACH 2 END"]
        self.used["share distfilter"] += 1
        return r.choice(rows), t

    def c_user(self, t, e, n, k, d):
        fns = [fn for fn in self.fns if self.fits(t, fn.tin)]
        if not fns:
            return self.c_filter(t, e, n, k, d)
        fn = self.rng.choice(fns)
        return self.user(fn), fn.tout

    def c_random(self, t, e, n, k, d):
        out = self.rtype()
        return self.gen(t, out, 2), out

    # -- whole expressions ------------------------------------------------------

    def glance(self, d=2):
        """A small view of any value: atoms as they are, a sequence as its
        length with a view of its first and last elements."""
        P = self.prim
        if d == 0:
            return f"IF {P('atom')} THEN {P('id')} ELSE {P('length')} END"
        inner = self.glance(d - 1)
        return (f"IF {P('atom')} THEN {P('id')} ELSIF {P('null')} THEN {P('id')} ELSE "
                f"[{P('length')}, 1 | {inner}, 1r | {inner}] END")

    def observe(self, t, n):
        """Small enough to print: a value made from a long sequence is cut
        down first."""
        P = self.prim
        if n <= PRINT_WHOLE:
            return ""
        if not is_list(t) or self.rng.random() < 0.5:
            return self.glance(self.rng.choice([1, 2]))
        return self.rng.choice([P("length"), f"[{P('id')}, #3] | {P('taker')} | EACH {self.glance(1)} END",
                                f"[{P('length')}, [{P('id')}, #2] | {P('takel')} | EACH {self.glance(1)} END]"])

    def shared_expr(self, t, n, d):
        """Sharing steps and consumers for a fresh sequence of type t."""
        first, t2 = self.sharer(t, n) if self.rng.random() < 0.6 else self.pair_sharer(t, n)
        rest, t3 = self.chain(t2, n, d)
        look = self.observe(t3, n)
        return " | ".join(x for x in (first, rest, look) if x)

    def share_command(self):
        arg, steps, t, n = self.source()
        return f"show {arg} : {steps} | {self.shared_expr(t, n, self.rng.choice([2, 3, 3, 4]))} ;"

    def again_commands(self, fn):
        """fn applied several times: to fresh sequences of several lengths,
        within one command and across commands."""
        r, P = self.rng, self.prim
        out = []
        for _ in range(r.randint(2, 4)):
            arg, steps, t, n = self.source(fn.elem)
            call = self.user(fn)
            look = self.observe(fn.tout, n)
            form = r.random()
            if form < 0.2:
                call = f"[{P('id')}, {P('id')}] | [1 | {call}, 2 | {call}]"
                look = self.observe("X", n)
            elif form < 0.35:
                call = f"[{P('id')}, {P('tl')}, {P('id')}] | EACH {call} END"
                look = self.observe("X", n)
            out.append(f"show {arg} : {steps} | {call}{' | ' + look if look else ''} ;")
        return out

    # -- definitions ------------------------------------------------------------

    def shared_defs(self, make_fn, folder, name):
        """User functions on sequences that share what they are given:
        consumers as above, recursion, WHILE loops. Each is an entry of its
        own, applied several times by again_commands."""
        r, P = self.rng, self.prim
        elem = r.choice(ELEMS)
        t = ("L", {"P": ("P", "I", "I"), "L": ("L", "I")}.get(elem, elem))
        e = t[1]
        kind = r.choice(["chain", "chain", "while", "rfilter", "rrev", "rsplit"])
        fn = make_fn(name, folder, t, "X")
        fn.elem = elem
        n = r.choice(SMALL + LIMITS)
        if kind == "chain":
            body, tout = self.chain(t, n, 3)
            if not body:
                body, tout = self.sharer(t, n)
        elif kind == "while":
            body, tout = self.c_while(t, e, n, 0, 2)
        elif kind == "rfilter":
            # FILTER by recursion: keeps the cells that pass.
            body = (f"IF {P('null')} THEN {P('id')} ELSE IF 1 | {self.elem_test(e)} THEN "
                    f"[1, {P('tl')} | {name}] | {P('apndl')} ELSE {P('tl')} | {name} END END")
            tout = t
        elif kind == "rrev":
            body = (f"IF [{P('length')}, #2] | {P('<')} THEN {P('id')} ELSE "
                    f"[{P('tl')} | {name}, 1] | {P('apndr')} END")
            tout = t
        else:
            # Halves by recursion on a state that holds the list twice.
            body = (f"IF 1 | {P('null')} THEN 2 ELSE IF 1 | {P('tl')} | {P('null')} THEN 2 ELSE "
                    f"[1 | {P('tl')} | {P('tl')}, 2 | {P('tl')}] | {name} END END")
            fn2 = make_fn(name + "w", folder, t, t)
            fn2.elem = elem
            fn2.body = f"[{P('id')}, {P('id')}] | {name}"
            fn.entry = False
            fn.tin, fn.body, fn.tout = ("P", t, t), body, t
            self.used["share def " + kind] += 1
            return [fn, fn2]
        fn.body, fn.tout = body, tout
        self.used["share def " + kind] += 1
        return [fn]
