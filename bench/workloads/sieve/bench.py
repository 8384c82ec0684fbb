"""sieve: primes up to N, each prime filtering its multiples out of the candidates left."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, num, params


def sieve(n):
    cands, primes = list(range(2, n + 1)), []
    while cands and cands[0] * cands[0] <= n:
        p = cands[0]
        cands = list(filter(lambda x: x % p > 0, cands[1:]))
        primes.append(p)
    return primes + cands


(n,) = params([200000])
ps = sieve(n)
show([len(ps), ps[-1], num(sum(ps))])
