"""alist: lookups in an association list of N string keys, each a linear scan; M lookups, 60% missing."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params


def key(i):
    return "k" + str(i % 1000)


def find(table, k):
    while table and table[0][0] != k:
        table = table[1:]
    return table[0][1] if table else 0


n, m = params([400, 6000])
table = [(key(i * 37), i) for i in range(1, n + 1)]
vals = [find(table, key(j)) for j in range(1, m + 1)]
show([len(vals), sum(1 for v in vals if v > 0), sum(vals)])
