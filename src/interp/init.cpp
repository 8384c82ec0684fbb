#include "defs/files.h"
#include "interp/commands.h"
#include "storage/strings.h"
#include "tree/node.h"

void Init() {
  std::string start = GetCwd();
  InitStrings();
  InitNode();
  InitFile(start);
}
