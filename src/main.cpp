// The interpreter's entry: runs the program on a stack large enough for deep
// recursion of user functions.
#include <cstddef>

#include "interp/commands.h"
#include "interp/stack.h"

// Room for about a million nested applications of a simple recursive user
// function, and little enough that runaway recursion ends within seconds.
// Sanitizer builds have much larger frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t StackBytes = size_t(2) << 30;
#else
constexpr size_t StackBytes = size_t(1) << 30;
#endif

int main() {
  return RunOnBigStack(RunInterpreter, StackBytes);
}
