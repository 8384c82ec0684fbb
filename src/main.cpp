// The interpreter's entry: answers --help, --version and bad options at
// once, refuses a start directory it cannot name, and otherwise runs the
// program on a stack large enough for deep recursion of user functions.
#include <cstddef>

#include "defs/files.h"
#include "interp/cmdline.h"
#include "interp/stack.h"

// Room for about a million nested applications of a simple recursive user
// function, and little enough that runaway recursion ends within seconds.
// Sanitizer builds have much larger frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t StackBytes = size_t(2) << 30;
#else
constexpr size_t StackBytes = size_t(1) << 30;
#endif

namespace {
CmdLine Options;
int Run() { return RunCmdLine(Options); }
}  // namespace

int main(int argc, char** argv) {
  Options = ParseCmdLine(argc, argv);
  if (int status = AnswerCmdLine(Options); status >= 0) return status;
  // Before the banner and before anything runs: a start directory that
  // cannot be named would be replaced by another.
  if (!StartDirNamed()) return 2;
  return RunOnBigStack(Run, StackBytes);
}
