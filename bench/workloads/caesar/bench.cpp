// caesar: a text of N characters shifted R times by one letter, each
// character found by a scan of a table of (letter, next letter) pairs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

static int rnd(int i) {
    int x = i * 7919 % 46337;
    return (x * x + 12345) % 46337;
}

static std::string quoted(char c) { return c == ' ' ? "\" \"" : std::string(1, c); }

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 10000;
    int r = argc > 2 ? atoi(argv[2]) : 13;
    const std::string alpha = "abcdefghijklmnopqrstuvwxyz";
    std::vector<std::pair<char, char>> table;
    for (size_t i = 0; i < alpha.size(); i++) table.emplace_back(alpha[i], alpha[(i + 1) % alpha.size()]);
    std::string text;
    for (int i = 1; i <= n; i++) text += i % 6 > 0 ? alpha[rnd(i) % 26] : ' ';
    for (int k = 0; k < r; k++)
        for (char& c : text)
            for (const auto& e : table)
                if (e.first == c) {
                    c = e.second;
                    break;
                }
    int as = 0, spaces = 0;
    for (char c : text) as += c == 'a', spaces += c == ' ';
    printf("<%zu,%d,%d,%s,%s>\n", text.size(), as, spaces, quoted(text.front()).c_str(), quoted(text.back()).c_str());
}
