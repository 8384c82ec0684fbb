// queens: all placements of N queens, column by column, breadth first.
#include <cstdio>
#include <cstdlib>
#include <vector>

using Board = std::vector<int>;  // rows placed, newest first

// Newest first means b[i] stands i + 1 columns back, so a diagonal clash is a row difference of i
// + 1: c = 3 against a newest queen in row 2 fails, against row 1 it passes.
static bool safe(int c, const Board& b) {
    for (size_t i = 0; i < b.size(); i++) {
        int q = b[i], d = int(i) + 1;
        if (c == q || c - q == d || q - c == d) return false;
    }
    return true;
}

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 10;
    // One empty board seeds the search; with no board the loops would have nothing to extend.
    std::vector<Board> boards(1);
    for (int k = 0; k < n; k++) {
        std::vector<Board> next;
        for (const Board& b : boards)
            for (int c = 1; c <= n; c++)
                if (safe(c, b)) {
                    Board nb;
                    nb.reserve(b.size() + 1);
                    // The new queen goes in front to keep the order that safe counts distances by.
                    nb.push_back(c);
                    nb.insert(nb.end(), b.begin(), b.end());
                    next.push_back(std::move(nb));
                }
        boards = std::move(next);
    }
    long sum = 0;
    for (const Board& b : boards) sum += b[0];
    printf("<%zu,%d,%d,%ld>\n", boards.size(), boards.front()[0], boards.back()[0], sum);
}
