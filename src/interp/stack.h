// The stack-room test made at every application and by every recursive
// reader, printer, comparison and release. The interpreter runs on a stack
// of its own (see RunOnBigStack), so realistic nesting never reaches the end;
// when it does, the process ends with "Stack overflow" and status 255.
#pragma once
#include <cstddef>

struct Node;
struct Val;

// Records the bounds of the current thread's stack; called once on the
// thread that runs the interpreter.
void InitStackLimit();

// The lowest address a frame may reach before the stack counts as
// exhausted; null until InitStackLimit has run.
extern char* StackLimit;
// Never returns; not declared so, since sanitizer builds would then reset
// their view of the stack on the way out of an exhausted one.
void StackOverflow();

#ifdef __EMSCRIPTEN__
// In WebAssembly no signal handler interrupts the interpreter: the page's
// Stop and node's SIGINT are counted in memory that the probe looks at every
// PollInterval applications (src/web/stack.cpp).
extern int PollCountdown;
void PollInterrupt();
#endif

// Ends the process with "Stack overflow" when the stack has no room left.
// Inline, since it runs at every application.
inline void StackProbe() {
  if (static_cast<char*>(__builtin_frame_address(0)) < StackLimit) StackOverflow();
#ifdef __EMSCRIPTEN__
  if (--PollCountdown < 0) PollInterrupt();
#endif
}

#ifdef __EMSCRIPTEN__
// In the page the browser's own call stack holds only a few hundred
// applications, so deep recursion runs on a chain of stack segments: an
// application that would open on a nearly used segment runs on a fresh one
// (src/web/stack.cpp). SegmentRoom is how many more may open on this one.
extern int SegmentRoom;
// Applies n's loaded definition to x, as ApplyDef does, on a fresh segment.
void ApplyOnNewSegment(Node* n, Val& x);
#endif

// Applies user function n's loaded definition to x by `run` (the caller's
// own way, equivalent to ApplyDef); every engine calls a user function
// through here.
inline void RunUserDef(void (*run)(Node* n, Val& x), Node* n, Val& x) {
#ifdef __EMSCRIPTEN__
  if (SegmentRoom <= 0) return ApplyOnNewSegment(n, x);
  SegmentRoom--;
  run(n, x);
  SegmentRoom++;
#else
  run(n, x);
#endif
}

// Runs fn on a thread whose stack is `bytes` large (or, where the address
// space is too short for that, half of the largest stack that can be had)
// and returns its result.
int RunOnBigStack(int (*fn)(), size_t bytes);
