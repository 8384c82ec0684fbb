// tree: an unbalanced binary search tree; N inserts, then 2N lookups.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

static int rnd(int i) {
    int x = i * 7919 % 46337;
    return (x * x + 12345) % 46337;
}

struct Tree {
    std::unique_ptr<Tree> l, r;
    int key;
};

// Walks by the address of the link rather than the node, so an empty root and an empty child are
// filled by the same reset. A key already present returns early, which is why size can be smaller
// than the number of inserts.
static void insert(std::unique_ptr<Tree>& t, int x) {
    std::unique_ptr<Tree>* at = &t;
    while (*at) {
        if (x < (*at)->key) at = &(*at)->l;
        else if ((*at)->key < x) at = &(*at)->r;
        else return;
    }
    at->reset(new Tree{nullptr, nullptr, x});
}

static bool lookup(const Tree* t, int x) {
    while (t) {
        if (x < t->key) t = t->l.get();
        else if (x > t->key) t = t->r.get();
        else return true;
    }
    return false;
}

// An empty tree counts 0; the recursion goes as deep as the tree is high.
static int size(const Tree* t) { return t ? size(t->l.get()) + size(t->r.get()) + 1 : 0; }
static int depth(const Tree* t) { return t ? std::max(depth(t->l.get()), depth(t->r.get())) + 1 : 0; }

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 30000;
    std::unique_ptr<Tree> t;
    for (int i = 1; i <= n; i++) insert(t, rnd(i));
    int found = 0;
    // Probes fall in 0..46336, the same range as the inserted keys, so some hit and some miss.
    for (int i = 1; i <= 2 * n; i++) found += lookup(t.get(), i * 23 % 46337);
    printf("<%d,%d,%d>\n", size(t.get()), depth(t.get()), found);
}
