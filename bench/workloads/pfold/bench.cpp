// pfold: the product mod 9973 of N 2x2 matrices, folded from the right.
#include <cstdio>
#include <cstdlib>
#include <vector>

struct M { long a, b, c, d; };

static M mul(const M& x, const M& y) {
    return {(x.a * y.a + x.b * y.c) % 9973, (x.a * y.b + x.b * y.d) % 9973,
            (x.c * y.a + x.d * y.c) % 9973, (x.c * y.b + x.d * y.d) % 9973};
}

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 600000;
    std::vector<M> ms;
    for (int i = 1; i <= n; i++) ms.push_back({i * 7L % 11, 1, 1, 0});
    M acc = ms.back();
    for (int i = n - 2; i >= 0; i--) acc = mul(ms[i], acc);
    printf("<<%ld,%ld>,<%ld,%ld>>\n", acc.a, acc.b, acc.c, acc.d);
}
