"""sort: quicksort of N pseudo-random integers, partitions by filter, joined by concatenation."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params

sys.setrecursionlimit(100000)


def qsort(xs):
    if len(xs) < 2:
        return xs
    p, rest = xs[0], xs[1:]
    return (qsort(list(filter(lambda e: e < p, rest))) + [p]
            + qsort(list(filter(lambda e: e >= p, rest))))


(n,) = params([60000])
ys = qsort(list(map(lambda i: i * 7919 % 100003, range(1, n + 1))))
show([len(ys), ys[0], ys[-1], all(map(lambda a, b: a <= b, ys[:-1], ys[1:]))])
