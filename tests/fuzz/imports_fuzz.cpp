// Import files: the input is the "%IMPORT" file of a directory of the
// scratch tree; the directory's imports are read and each imported name is
// applied to a pair.
#include "defs/files.h"
#include "harness.h"
#include "storage/strings.h"
#include "tree/node.h"

namespace {
void ReadAndApply(const uint8_t* data, size_t size) {
  WriteScratchFile("i/%IMPORT", data, size);
  StrCell* name = MakeString("i");
  Node* dir = FindOrAddChild(ScratchDir(), name);
  DelSPtr(name);
  if (!dir) return;
  if (dir->Type == NodeNew) {
    InitDir(dir);
  } else {
    FlushDir(dir);
    ReadImports(dir);
  }
  Val pair, one;
  MakeInt(one, 1);
  RepTag(pair, LIST);
  pair.List = MakeList(one, 2);
  int applied = 0;
  for (Node* c = dir->Children; c && applied < 16; c = c->Next)
    if (c->Type == NodeImport) ApplyTo(pair, c->Target), applied++;
  RepTag(pair, BOTTOM);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunInput(ReadAndApply, data, size);
  return 0;
}
