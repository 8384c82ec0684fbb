// The function expression parser on arbitrary text: each expression parsed
// is printed as the form printer writes it, and applied to a small object.
#include "defs/parser.h"
#include "defs/formprint.h"
#include "harness.h"

namespace {
void ParseAll(const uint8_t* data, size_t size) {
  DataStream in(data, size, ScratchDir());
  Val object;
  MakeInt(object, 3);
  for (int i = 0; i < 8 && CurChar(in.S) != 0; i++) {
    Val f;
    int ok = ParseExpr(in.S, f);
    PrintExpr(&f, 100);
    if (ok) ApplyTo(object, f);
    RepTag(f, BOTTOM);
    if (!ok) break;
    SkipBlanks(in.S);
    if (*in.S.Pos == ';') in.S.Pos++;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunInput(ParseAll, data, size);
  return 0;
}
