"""tree: a binary search tree of nested tuples (left, key, right); N inserts, then 2N lookups of 23 i mod 46337."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params


def rnd(i):
    x = i * 7919 % 46337
    return (x * x + 12345) % 46337


def insert(t, x):
    if t == ():
        return ((), x, ())
    l, k, r = t
    if x < k:
        return (insert(l, x), k, r)
    if k < x:
        return (l, k, insert(r, x))
    return t


def lookup(t, x):
    while t != ():
        l, k, r = t
        if x < k:
            t = l
        elif x > k:
            t = r
        else:
            return True
    return False


def size(t):
    return 0 if t == () else size(t[0]) + size(t[2]) + 1


def depth(t):
    return 0 if t == () else max(depth(t[0]), depth(t[2])) + 1


(n,) = params([30000])
t = ()
for i in range(1, n + 1):
    t = insert(t, rnd(i))
show([size(t), depth(t), sum(1 for i in range(1, 2 * n + 1) if lookup(t, i * 23 % 46337))])
