// collatz: the Collatz step count of every n up to N (below 113383 no value passes 32 bits).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 100000;
    long long sum = 0;
    int most = 0;
    for (int i = 1; i <= n; i++) {
        int x = i, s = 0;
        while (x > 1) {
            x = x % 2 > 0 ? x * 3 + 1 : x / 2;
            s++;
        }
        sum += s;
        most = std::max(most, s);
    }
    printf("<%d,%lld,%d>\n", n, sum, most);
}
