// Helpers shared by the unit tests: captured standard output, and input
// streams over in-memory text.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "defs/files.h"
#include "interp/commands.h"
#include "interp/stack.h"
#include "storage/strings.h"
#include "syntax/stream.h"
#include "tree/node.h"

// The interpreter's start-up, once per test process, without reading any
// import file from disk and with the root as the current directory. The
// stack's bounds are known, as in the interpreter, so that deep borrowed
// evaluation leaves room (it then runs in full).
inline void InitTestWorld() {
  if (RootNode) return;
  InitStackLimit();
  InitStrings();
  ReadImportsHook = nullptr;
  InitNode();
  RegisterBuiltins();
  CurrentDir = RootNode;
}

// Runs fn with standard output captured, and returns what it printed.
template <typename F>
std::string CaptureStdout(F fn) {
  fflush(stdout);
  char* buf = nullptr;
  size_t len = 0;
  FILE* mem = open_memstream(&buf, &len);
  FILE* saved = stdout;
  stdout = mem;
  fn();
  fflush(mem);
  stdout = saved;
  fclose(mem);
  std::string out(buf, len);
  free(buf);
  return out;
}

// An input stream over a text, as a definition file would be read.
struct TextStream {
  std::string Text;
  FILE* File;
  InStream S;
  TextStream(const std::string& text, Node* dir = nullptr) : Text(text) {
    File = fmemopen(Text.data(), Text.size(), "r");
    OpenStream(S, dir, File);
    S.Name = nullptr;
  }
  ~TextStream() { fclose(File); }
};
