"""msort: bottom-up mergesort; each merge a loop over the two runs and the merged part."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, num, params


def rnd(i):
    x = i * 7919 % 46337
    return (x * x + 12345) % 46337


def merge(a, b):
    out, i, j = [], 0, 0
    while i < len(a) and j < len(b):
        if a[i] <= b[j]:
            out.append(a[i])
            i += 1
        else:
            out.append(b[j])
            j += 1
    return out + a[i:] + b[j:]


def mpairs(runs):
    return [merge(runs[k], runs[k + 1]) if k + 1 < len(runs) else runs[k] for k in range(0, len(runs), 2)]


def msort(xs):
    runs = [[x] for x in xs]
    while len(runs) > 1:
        runs = mpairs(runs)
    return runs[0] if runs else []


(n,) = params([80000])
s = msort(list(map(rnd, range(1, n + 1))))
show([len(s), s[0], s[-1], num(sum(s)), all(map(lambda ab: ab[0] <= ab[1], zip(s, s[1:])))])
