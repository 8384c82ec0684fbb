// The stack-room test in WebAssembly. Frames that need memory live on the
// module's stack in linear memory, bounded below by emscripten's stack end;
// the engine's own call stack is the host's, and its exhaustion arrives as
// an exception that the loader turns into the same "Stack overflow" report.
// The page's interrupt flag is looked at from the same probe.
#include <emscripten/em_macros.h>
#include <emscripten/stack.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "interp/commands.h"
#include "interp/stack.h"
#include "storage/faults.h"

char* StackLimit = nullptr;
int PollCountdown = 0;

namespace {
constexpr size_t Reserve = 256 * 1024;
constexpr int PollInterval = 1 << 14;
}  // namespace

// The number of interrupts since the last look (the page's Stop, node's SIGINT).
extern "C" int kel_poll_interrupt();

// Counts n interrupts as the signal handler would have.
extern "C" EMSCRIPTEN_KEEPALIVE void kel_count_interrupts(int n) {
  while (n-- > 0) OnInterrupt(SIGINT);
}

void PollInterrupt() {
  PollCountdown = PollInterval;
  kel_count_interrupts(kel_poll_interrupt());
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
