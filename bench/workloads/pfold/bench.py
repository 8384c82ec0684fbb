"""pfold: the product mod 9973 of N 2x2 matrices, folded from the right; each row times a
matrix is the pairs of the row with the matrix's columns, each pair an inner product."""
from functools import reduce
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params


def row(r, m):
    return [sum(map(lambda ab: ab[0] * ab[1], zip(r, col))) % 9973 for col in zip(*m)]


def mmul(a, b):
    return [row(a[0], b), row(a[1], b)]


(n,) = params([600000])
ms = [[[i * 7 % 11, 1], [1, 0]] for i in range(1, n + 1)]
show(reduce(lambda acc, m: mmul(m, acc), reversed(ms[:-1]), ms[-1]))
