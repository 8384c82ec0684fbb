// The interpreter's entry in WebAssembly: the command line as on the
// console, run on the module's own stack (its size is fixed when the module
// is linked, so there is no thread to start).
#include "interp/cmdline.h"
#include "interp/stack.h"

int main(int argc, char** argv) {
  CmdLine options = ParseCmdLine(argc, argv);
  if (int status = AnswerCmdLine(options); status >= 0) return status;
  InitStackLimit();
  return RunCmdLine(options);
}
