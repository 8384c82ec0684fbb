"""floop: N steps of the logistic map x := 3.7 x (1 - x), in a loop over (steps left, x, sum)."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params

(n,) = params([3000000])
x, s = 0.5, 0.0
while n > 0:
    n, x, s = n - 1, 3.7 * (x * (1 - x)), s + x
show([x, s])
