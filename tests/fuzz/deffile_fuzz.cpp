// Definition files: the input is the file of the function f in a directory
// of the scratch tree, loaded on first use and applied to a few objects.
// The offer to edit a file that does not parse meets the end of input.
#include "harness.h"
#include "storage/strings.h"
#include "tree/node.h"

namespace {
Val FunctionF() {
  Val path;
  RepTag(path, LIST);
  path.List = NodePath(ScratchDir());
  ListCell** tail = &path.List;
  while (*tail) tail = &(*tail)->Next;
  for (const char* name : {"d", "f"}) {
    NewCells(tail, 1);
    (*tail)->Val.Tag = STRING;
    (*tail)->Val.String = MakeString(name);
    tail = &(*tail)->Next;
  }
  return path;
}

void LoadAndApply(const uint8_t* data, size_t size) {
  WriteScratchFile("d/f", data, size);
  Val f = FunctionF();
  Val objects[3];
  MakeInt(objects[0], 2);
  RepTag(objects[1], LIST);
  objects[1].List = MakeList(objects[0], 3);
  RepTag(objects[2], STRING);
  objects[2].String = MakeString("ab");
  for (Val& x : objects) ApplyTo(x, f);
  for (Val& x : objects) RepTag(x, BOTTOM);
  RepTag(f, BOTTOM);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunInput(LoadAndApply, data, size);
  return 0;
}
