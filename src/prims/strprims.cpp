#include "prims/strprims.h"

#include <cstdio>

#include "interp/errors.h"
#include "storage/strings.h"
#include "tree/node.h"

void PrimExplode(Val& arg, int16_t) {
  if (arg.Tag != STRING) return PrimError("not a string", arg);
  if (!ReserveCells(StrLength(arg.String))) return;
  // Every byte 1 to 255 has its shared one-character string, so any text
  // (UTF-8 or Latin-1 included) comes apart and back together unchanged.
  // The cells are filled as they are linked, straight from the string's
  // cells.
  ListCell* list = nullptr;
  ListCell** tail = &list;
  bool head = true;
  for (StrCell* s = arg.String; s; s = s->Next, head = false) {
    for (int i = 0, k = StrCellChars(s, head); i < k; i++) {
      ListCell* c = TakeCell();
      c->Val.Tag = STRING;
      c->Val.String = CopySPtr(CharStrings[static_cast<unsigned char>(s->Chars[i])]);
      *tail = c;
      tail = &c->Next;
    }
  }
  if (ErrorFlag) return DelLPtr(list);
  RepTag(arg, LIST);
  arg.List = list;
}

void PrimImplode(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  StrCell* s = nullptr;
  StrCursor out;
  StrOpen(out, &s);
  for (ListCell* c = arg.List; c; c = c->Next) {
    if (c->Val.Tag != STRING) {
      StrPut(out, 0);
      DelSPtr(s);
      return PrimError("non-string in sequence", arg);
    }
    StrPutString(out, c->Val.String);
    if (ErrorFlag) return DelSPtr(s);  // out of string cells: the argument stays
  }
  StrPut(out, 0);
  RepTag(arg, STRING);
  arg.String = s;
}

void PrimPatom(Val& arg, int16_t) {
  char text[32];
  switch (arg.Tag) {
    case BOOLEAN: snprintf(text, sizeof text, "%s", arg.Bool ? "t" : "f"); break;
    case INT: snprintf(text, sizeof text, "%d", arg.Int); break;
    case FLOAT: snprintf(text, sizeof text, "%g", arg.Float); break;
    case STRING: return;
    default: return PrimError("not atomic", arg);
  }
  StrCell* s = MakeString(text);
  if (ErrorFlag) return;  // out of string cells: the argument stays
  RepTag(arg, STRING);
  arg.String = s;
}

void InitStringPrims() {
  RegisterBuiltin(PrimExplode, "explode", SysDir, -1);
  RegisterBuiltin(PrimImplode, "implode", SysDir, -1);
  RegisterBuiltin(PrimPatom, "patom", SysDir, -1);
}
