// The stack-room test in WebAssembly. Frames that need memory live on the
// module's stack in linear memory, bounded below by emscripten's stack end;
// the engine's own call stack is the host's, and its exhaustion arrives as
// an exception that the loader turns into the same "Stack overflow" report.
#include <emscripten/stack.h>
#include <unistd.h>

#include <cstdio>

#include "interp/stack.h"
#include "storage/faults.h"

char* StackLimit = nullptr;

namespace {
constexpr size_t Reserve = 256 * 1024;
}

void InitStackLimit() {
  char* end = reinterpret_cast<char*>(emscripten_stack_get_end());
  StackLimit = end + Reserve;
}

void StackOverflow() {
  fflush(stdout);
  fputs("\nStack overflow\n", stderr);
  LogFaultCount();
  _exit(255);
}

int RunOnBigStack(int (*fn)(), size_t) {
  InitStackLimit();
  return fn();
}
