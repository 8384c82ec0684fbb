// floop: N steps of the logistic map x := 3.7 x (1 - x) from 0.5.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 3000000;
    double x = 0.5, s = 0.0;
    for (; n > 0; n--) {
        double next = 3.7 * (x * (1 - x));
        s = s + x;
        x = next;
    }
    printf("<%g,%g>\n", x, s);
}
