"""queens: all placements of N queens, column by column; a board is the list of rows placed, newest first."""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib"))
from fpshow import show, params


def free(c, q, d):
    return c != q and c - q != d and q - c != d


def safe(c, board):
    d = 1
    while board and free(c, board[0], d):
        board = board[1:]
        d += 1
    return not board


def extend(board, n):
    return [[c] + board for c in range(1, n + 1) if safe(c, board)]


def queens(n):
    boards = [[]]
    for _ in range(n):
        boards = [b for board in boards for b in extend(board, n)]
    return boards


(n,) = params([10])
b = queens(n)
show([len(b), b[0][0], b[-1][0], sum(x[0] for x in b)])
