// ifspell: the sum of a triangle wave over 1..N, four times.
#include <cstdio>
#include <cstdlib>

static int wave(int m) { return m < 10 ? m : 20 - m; }

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 1500000;
    long long s[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; k++) {
        volatile int v = n;  // four real loops, as in the other programs
        for (int i = v; i > 0; i--) s[k] += wave(i % 20);
    }
    printf("<%lld,%lld,%lld,%lld>\n", s[0], s[1], s[2], s[3]);
}
