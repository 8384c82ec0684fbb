/*
 * Builds the starting state in a fixed order: strings before the tree, the tree before the
 * built-ins, and last the place of the working directory in the tree. A missing root or system
 * directory ends it before any built-in is registered.
 */
#include <cstdio>

#include "defs/files.h"
#include "eval/applydef.h"
#include "eval/compile.h"
#include "eval/forms.h"
#include "interp/commands.h"
#include "prims/arith.h"
#include "prims/index.h"
#include "prims/logic.h"
#include "prims/seq.h"
#include "prims/strprims.h"
#include "storage/strings.h"
#include "tree/node.h"

void RegisterBuiltins() {
  InitCompile();
  InitArith();
  InitForms();
  InitLogic();
  RegisterApplyDef();
  InitSeq();
  InitAssoc();
  InitIndex();
  InitStringPrims();
}

bool Init() {
  PathBuf start;
  bool named = GetCwd(start);
  InitStrings();
  ReadImportsHook = ReadImports;
  InitNode();
  if (!RootNode || !SysDir || !ArithDir || !LogicDir) return false;
  RegisterBuiltins();
  if (!named) return StartDirNamed();
  if (!InitFile(start)) {
    fprintf(stderr, "kel: the working directory %s has no place in the function tree\n", start);
    return false;
  }
  return true;
}
