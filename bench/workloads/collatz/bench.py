"""collatz: the Collatz step count of every n up to N, each a while loop over (n, steps)."""
from functools import reduce
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params


def steps(n):
    s = 0
    while n > 1:
        n = n * 3 + 1 if n % 2 > 0 else n // 2
        s += 1
    return s


(n,) = params([100000])
counts = list(map(steps, range(1, n + 1)))
show([len(counts), sum(counts), reduce(max, counts)])
