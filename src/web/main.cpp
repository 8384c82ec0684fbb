// The interpreter's entry in WebAssembly: the command line as on the
// console, run on the module's own stack (its size is fixed when the module
// is linked, so there is no thread to start).
#include <cstdio>
#include <cstdlib>

#include "interp/cmdline.h"
#include "interp/stack.h"

#if KEL_WEB_PAGE
#include <emscripten/em_macros.h>
#endif

namespace {
int Session(int argc, char** argv) {
#if KEL_WEB_PAGE
  // The page's console is a terminal to its user: output goes out by lines,
  // so that errors and results stand in the order they were written.
  setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
  CmdLine options = ParseCmdLine(argc, argv);
  if (int status = AnswerCmdLine(options); status >= 0) return status;
  InitStackLimit();
  return RunCmdLine(options);
}
}  // namespace

int main(int argc, char** argv) { return Session(argc, argv); }

#if KEL_WEB_PAGE
// The page's session, which the worker enters on an engine stack that may
// be suspended (to wait for input or the editor, or while a deeper
// segment runs): its end is told by an exit of its own.
extern "C" EMSCRIPTEN_KEEPALIVE void kel_main() {
  static char name[] = "kel";
  char* argv[] = {name, nullptr};
  exit(Session(1, argv));
}
#endif
