// strings: N words built from printed numbers, each exploded, reversed and imploded, then joined.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// For i = 12 the text is "12" + "84" + "-x", returned reversed as "x-4821".
static std::string word(int i) {
    std::string w = std::to_string(i) + std::to_string(i * 7) + "-x";
    std::reverse(w.begin(), w.end());
    return w;
}

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 200000;
    std::vector<std::string> ws;
    long long total = 0;
    for (int i = 1; i <= n; i++) {
        ws.push_back(word(i));
        total += (long long)ws.back().size();
    }
    std::string joined;
    for (auto& w : ws) joined += w;
    // Reversing the whole restores each word's spelling but puts the last word first: "x-71" and
    // "x-412" joined become "214-x17-x". The length is unchanged.
    std::reverse(joined.begin(), joined.end());
    printf("<%d,%lld,\"%s\",\"%s\",%d>\n", n, total, ws.front().c_str(), ws.back().c_str(), (int)joined.size());
}
