// The interpreter's entry in WebAssembly: the command line as on the
// console, run on the module's own stack (its size is fixed when the module
// is linked, so there is no thread to start).
#include <cstdio>
#include <cstdlib>

#include "interp/cmdline.h"
#include "interp/stack.h"

int main(int argc, char** argv) {
#if KEL_WEB_PAGE
  // The page's console is a terminal to its user: output goes out by lines,
  // so that errors and results stand in the order they were written.
  setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
  CmdLine options = ParseCmdLine(argc, argv);
  if (int status = AnswerCmdLine(options); status >= 0) return status;
  InitStackLimit();
  int status = RunCmdLine(options);
#if KEL_WEB_PAGE
  // The page's main has long returned to the worker once it first waited
  // for input: the end of the session is told by an exit of its own.
  exit(status);
#endif
  return status;
}
