// The interpreter's entry: runs the program on a stack large enough for deep
// recursion of user functions.
#include <cstddef>

#include "interp/commands.h"
#include "interp/stack.h"

int main() {
  const size_t stackBytes = size_t(16) << 30;
  return RunOnBigStack(RunInterpreter, stackBytes);
}
