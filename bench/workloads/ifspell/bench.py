"""ifspell: the sum of a triangle wave over 1..N in a loop over (i, sum), four times
(the interpreter's four tests are spelled four ways)."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params


def wave(m):
    return m if m < 10 else 20 - m


def wsum(n):
    s = 0
    while n > 0:
        n, s = n - 1, s + wave(n % 20)
    return s


(n,) = params([1500000])
show([wsum(n) for _ in range(4)])
