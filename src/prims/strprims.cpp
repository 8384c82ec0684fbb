#include "prims/strprims.h"

#include <cstdio>

#include "interp/errors.h"
#include "storage/strings.h"
#include "tree/node.h"

void PrimExplode(Val& arg, int16_t) {
  if (arg.Tag != STRING) return PrimError("not a string", arg);
  // Every byte 1 to 255 has its shared one-character string, so any text
  // (UTF-8 or Latin-1 included) comes apart and back together unchanged.
  // The cells are taken in one walk, then filled straight from the string's
  // cells.
  ListCell* list = nullptr;
  NewCells(&list, StrLength(arg.String));
  if (ErrorFlag) return DelLPtr(list);
  ListCell* c = list;
  int cap = StrHeadChars;
  for (StrCell* s = arg.String; s; s = s->Next, cap = StrTailChars) {
    for (int i = 0; i < cap && s->Chars[i]; i++) {
      c->Val.Tag = STRING;
      c->Val.String = CopyCharString(static_cast<unsigned char>(s->Chars[i]));
      c = c->Next;
    }
  }
  // A spare one-character string may have been refused.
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
      DelSPtr(s);
      return PrimError("non-string in sequence", arg);
    }
    if (!StrPutString(out, c->Val.String)) return DelSPtr(s);  // out of string cells: the argument stays
  }
  StrPut(out, 0);
  RepTag(arg, STRING);
  arg.String = s;
}

namespace {
// The decimal digits of n, with a leading "-" when it is negative, written
// backwards from end (up to 11 characters); the first of them.
char* IntText(int32_t n, char* end) {
  uint32_t u = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  char* p = end;
  do {
    *--p = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (n < 0) *--p = '-';
  return p;
}
}  // namespace

void PrimPatom(Val& arg, int16_t) {
  char buf[32];
  const char* text = buf;
  int len = 0;
  switch (arg.Tag) {
    case BOOLEAN:
      text = arg.Bool ? "t" : "f";
      len = 1;
      break;
    case INT:
      text = IntText(arg.Int, buf + sizeof buf);
      len = int(buf + sizeof buf - text);
      break;
    case FLOAT: len = snprintf(buf, sizeof buf, "%g", arg.Float); break;
    case STRING: return;
    default: return PrimError("not atomic", arg);
  }
  StrCell* s = MakeStringBytes(text, len);
  if (ErrorFlag) return;  // out of string cells: the argument stays
  RepTag(arg, STRING);
  arg.String = s;
}

void InitStringPrims() {
  RegisterBuiltin(PrimExplode, "explode", SysDir, -1);
  RegisterBuiltin(PrimImplode, "implode", SysDir, -1);
  RegisterBuiltin(PrimPatom, "patom", SysDir, -1);
}
