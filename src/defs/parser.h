// The form parser: function expressions (compositions, constructions,
// keyword forms, selectors, names and paths) and whole definition files
// ("DEF" name "AS" expression ";"), built as function expression values.
#pragma once
#include <cstdint>

#include "storage/strings.h"
#include "storage/val.h"
#include "syntax/stream.h"

int16_t ParseExpr(InStream& s, Val& out);
int16_t ParseDef(InStream& s, StrCell* name, Val& dest);
