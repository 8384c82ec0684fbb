// The stack-room test in WebAssembly. Frames that need memory live on the
// module's stack in linear memory, bounded below by emscripten's stack end;
// the engine's own call stack is the host's, and its exhaustion arrives as
// an exception that the loader turns into the same "Stack overflow" report.
// The page's interrupt flag is looked at from the same probe.
//
// The page's browser gives the engine a stack of about a megabyte, a few
// hundred applications deep. Deep recursion runs there on a chain of such
// stacks: when a user function's application would open on a segment that
// has taken SegmentDepth of them, it calls the page's kel_segment, which
// suspends this segment and, from the worker's event loop (so that the
// page's own frames do not pile up), runs the application on a fresh
// engine stack (kel_apply_segment); this one resumes with its result. The
// frames in linear memory go on below the caller's as ever, so the module's
// stack still bounds the recursion and ends it with "Stack overflow".
// SegmentDepth leaves room for levels several times the size of a plain
// recursive call's.
#include <emscripten/em_macros.h>
#include <emscripten/stack.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "eval/compile.h"
#include "interp/commands.h"
#include "interp/stack.h"
#include "storage/faults.h"

char* StackLimit = nullptr;
int PollCountdown = 0;

namespace {
constexpr size_t Reserve = 256 * 1024;
constexpr int PollInterval = 1 << 14;
#if KEL_WEB_PAGE
constexpr int SegmentDepth = 200;
#else
// Under node the engine's stack is large: one segment holds it all.
constexpr int SegmentDepth = 1 << 30;
#endif
}  // namespace

int SegmentRoom = SegmentDepth;

namespace {
// The page's browser keeps every suspended segment's stack; past a few
// thousand of them it gives up the whole page. A recursion this deep
// (300,000 applications of user functions) ends as one whose frames have
// used up the module's stack.
constexpr int MaxSegments = 1500;
int OpenSegments = 0;
}  // namespace

// One application as the first on a fresh segment.
extern "C" EMSCRIPTEN_KEEPALIVE void kel_apply_segment(Node* n, Val* x) {
  SegmentRoom = SegmentDepth - 1;
  ApplyDef(n, *x);
}

#if KEL_WEB_PAGE
// Suspends the current segment until kel_apply_segment(n, x) has run on an
// engine stack of its own.
extern "C" void kel_segment(Node* n, Val* x);
#endif

void ApplyOnNewSegment(Node* n, Val& x) {
  if (++OpenSegments > MaxSegments) StackOverflow();
#if KEL_WEB_PAGE
  kel_segment(n, &x);
#else
  kel_apply_segment(n, &x);
#endif
  OpenSegments--;
  SegmentRoom = 0;
}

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
