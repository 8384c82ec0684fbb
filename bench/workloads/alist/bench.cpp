// alist: lookups in an association list of N string keys, each a linear scan.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

static std::string key(int i) { return "k" + std::to_string(i % 1000); }

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 400;
    int m = argc > 2 ? atoi(argv[2]) : 6000;
    std::vector<std::pair<std::string, int>> table;
    // The step 37 shares no factor with 1000, so the first 1000 keys are distinct. With the
    // defaults, 6000 lookups meet each key six times, giving 400 * 6 = 2400 hits; for a repeated
    // key the earliest entry wins.
    for (int i = 1; i <= n; i++) table.emplace_back(key(i * 37), i);
    long long sum = 0;
    int found = 0;
    for (int j = 1; j <= m; j++) {
        std::string k = key(j);
        for (const auto& e : table)
            if (e.first == k) {
                sum += e.second;
                found++;
                break;
            }
    }
    printf("<%d,%d,%lld>\n", m, found, sum);
}
