"""strings: N words built from printed numbers, each exploded, reversed and imploded, then joined."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params


def word(i):
    return "".join(list(reversed(list("".join([str(i), str(i * 7), "-x"])))))


(n,) = params([200000])
ws = list(map(word, range(1, n + 1)))
joined = "".join(list(reversed(list("".join(ws)))))
show([len(ws), sum(map(lambda w: len(list(w)), ws)), ws[0], ws[-1], len(list(joined))])
