// sieve: primes up to N, each prime filtering its multiples out of the candidates left.
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 200000;
    std::vector<int> cands, primes;
    for (int i = 2; i <= n; i++) cands.push_back(i);
    size_t at = 0;
    while (at < cands.size() && (long long)cands[at] * cands[at] <= n) {
        int p = cands[at];
        primes.push_back(p);
        std::vector<int> left;
        for (size_t i = at + 1; i < cands.size(); i++)
            if (cands[i] % p > 0) left.push_back(cands[i]);
        cands.swap(left);
        at = 0;
    }
    primes.insert(primes.end(), cands.begin() + at, cands.end());
    long long sum = 0;
    for (int p : primes) sum += p;
    printf("<%zu,%d,%lld>\n", primes.size(), primes.back(), sum);
}
