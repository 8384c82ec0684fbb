// The object reader on arbitrary text: every object read is printed both
// ways and released.
#include "harness.h"
#include "prims/logic.h"
#include "syntax/printer.h"
#include "syntax/reader.h"

namespace {
void ReadAll(const uint8_t* data, size_t size) {
  DataStream in(data, size, ScratchDir());
  for (int i = 0; i < 16 && CurChar(in.S) != 0; i++) {
    Val v;
    int ok = ReadObject(in.S, v);
    PrintObject(v);
    ShowObject(&v, 0);
    EqualObjects(v, v);
    RepTag(v, BOTTOM);
    if (!ok) break;
    SkipBlanks(in.S);
    if (*in.S.Pos == ':' || *in.S.Pos == ',') in.S.Pos++;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunInput(ReadAll, data, size);
  return 0;
}
