// sort: quicksort of N pseudo-random integers, partitions by filter, joined by concatenation.
#include <cstdio>
#include <cstdlib>
#include <vector>

// The first element is the pivot and equal values go to hi, so duplicates survive: 3,1,3,2 splits
// into lo 1,2 and hi 3, giving 1,2,3,3.
static std::vector<int> qsort(const std::vector<int>& xs) {
    if (xs.size() < 2) return xs;
    int p = xs[0];
    std::vector<int> lo, hi;
    for (size_t i = 1; i < xs.size(); i++) (xs[i] < p ? lo : hi).push_back(xs[i]);
    std::vector<int> out = qsort(lo);
    out.push_back(p);
    std::vector<int> h = qsort(hi);
    out.insert(out.end(), h.begin(), h.end());
    return out;
}

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 60000;
    std::vector<int> xs(n);
    // Widened before the multiplication so the product does not overflow int; the values lie in
    // 0..100002.
    for (int i = 1; i <= n; i++) xs[i - 1] = (int)((long long)i * 7919 % 100003);
    std::vector<int> ys = qsort(xs);
    bool sorted = true;
    for (size_t i = 1; i < ys.size(); i++) sorted = sorted && ys[i - 1] <= ys[i];
    printf("<%d,%d,%d,%s>\n", (int)ys.size(), ys.front(), ys.back(), sorted ? "t" : "f");
}
