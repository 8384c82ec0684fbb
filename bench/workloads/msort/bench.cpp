// msort: bottom-up mergesort, runs merged pairwise until one is left.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

// x stays below 46337, so x * x + 12345 is at most 2147037241 and fits a 32-bit int.
static int rnd(int i) {
    int x = i * 7919 % 46337;
    return (x * x + 12345) % 46337;
}

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 80000;
    std::vector<int> s(n), tmp(n);
    for (int i = 1; i <= n; i++) s[i - 1] = rnd(i);
    for (int w = 1; w < n; w *= 2) {
        for (int lo = 0; lo < n; lo += 2 * w) {
            // Clamping to n handles a short last run: with n = 5, w = 2 and lo = 4, mid and hi are
            // both 5 and the lone element is copied through.
            int mid = std::min(lo + w, n), hi = std::min(lo + 2 * w, n);
            std::merge(s.begin() + lo, s.begin() + mid, s.begin() + mid, s.begin() + hi, tmp.begin() + lo);
        }
        std::swap(s, tmp);
    }
    bool sorted = std::is_sorted(s.begin(), s.end());
    long long sum = std::accumulate(s.begin(), s.end(), 0LL);
    printf("<%d,%d,%d,%lld,%s>\n", (int)s.size(), s.front(), s.back(), sum, sorted ? "t" : "f");
}
