"""caesar: a text of N characters shifted R times by one letter, through explode and implode;
each character found by a scan of a table of (letter, next letter) pairs."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params

ALPHA = "abcdefghijklmnopqrstuvwxyz"


def rnd(i):
    x = i * 7919 % 46337
    return (x * x + 12345) % 46337


def shift(table, c):
    while table and table[0][0] != c:
        table = table[1:]
    return table[0][1] if table else c


n, r = params([10000, 13])
text = "".join(ALPHA[rnd(i) % 26] if i % 6 > 0 else " " for i in range(1, n + 1))
table = list(zip(ALPHA, ALPHA[1:] + ALPHA[0]))
for _ in range(r):
    text = "".join(shift(table, c) for c in text)
show([len(text), text.count("a"), text.count(" "), text[0], text[-1]])
