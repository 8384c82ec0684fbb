// The whole command loop: the input is what a user types, read as standard
// input in the scratch directory, up to exit or its end.
#include <cstdio>

#include "harness.h"
#include "interp/commands.h"
#include "syntax/stream.h"

namespace {
void RunCommands(const uint8_t* data, size_t size) {
  DataStream in(data, size, nullptr);
  CommandInput = in.File;
  CommandLoop();
  CommandInput = stdin;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunInput(RunCommands, data, size);
  return 0;
}
