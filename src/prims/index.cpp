#include "prims/index.h"

#include "interp/errors.h"
#include "prims/logic.h"
#include "storage/numconv.h"
#include "tree/node.h"

namespace {
// Steps p on by n cells; false when the list ends before n are passed.
bool Skip(ListCell*& p, int32_t n) {
  for (; n > 0; n--) {
    if (!p) return false;
    p = p->Next;
  }
  return true;
}

// Replaces the pair by the first k cells of its sequence: the sequence's own
// cells where they are private (the rest is released), fresh copies from its
// first shared cell on; the empty sequence when cells run out.
void KeepHead(Val& arg, int32_t k) {
  UnshareSpine(&arg.List);
  int32_t own = 0;
  if (!ErrorFlag) MeasureList(arg.List->Val.List, k, own);
  if (ErrorFlag || !ReserveCells(k - own)) {
    DelLPtr(arg.List);
    arg.List = nullptr;
    return;
  }
  ListCell* pair = arg.List;
  CellSource src = OpenSource(pair->Val.List);
  pair->Val.Tag = BOTTOM;
  ListCell* r = nullptr;
  ListCell** tail = &r;
  for (int32_t i = 0; i < k && (*tail = SourceCell(src)); i++) tail = &(*tail)->Next;
  CloseSource(src);
  if (ErrorFlag) {
    DelLPtr(r);
    r = nullptr;
  }
  DelLPtr(pair);
  arg.List = r;
}

// Replaces the pair by the tail that starts at p, shared.
void KeepTail(Val& arg, ListCell* p) { RepLPtr(&arg.List, p); }
}  // namespace

int32_t GetSeqIndex(Val& arg, ListCell*& list) {
  if (!IsPair(arg, SeqTag, NumTags)) {
    PrimError("not <sequence number>", arg);
    return -1;
  }
  list = arg.List->Val.List;
  int32_t n = 0;
  const char* msg = nullptr;
  switch (ToInteger(arg.List->Next->Val, n)) {
    case 1: msg = "index not integral"; break;
    case 2: msg = "index too big"; break;
    default: if (n < 0) msg = "negative index";
  }
  if (!msg) return n;
  PrimError(msg, arg);
  return -1;
}

void PrimPick(Val& arg, int16_t) {
  ListCell* list = nullptr;
  int32_t i = GetSeqIndex(arg, list);
  if (i < 0) return;
  if (i == 0) return PrimError("non-positive index", arg);
  if (!list) return PrimError(ArgMessages[MsgEmptySequence], arg);
  if (!Skip(list, i - 1) || !list) return PrimError("index out of bounds", arg);
  RepObject(arg, list->Val);
}

void PrimDropl(Val& arg, int16_t) {
  ListCell* list = nullptr;
  int32_t n = GetSeqIndex(arg, list);
  if (n < 0) return;
  if (!Skip(list, n)) return PrimError("sequence too short", arg);
  KeepTail(arg, list);
}

void PrimTaker(Val& arg, int16_t) {
  ListCell* list = nullptr;
  int32_t n = GetSeqIndex(arg, list);
  if (n < 0) return;
  int32_t k = ListLength(list) - n;
  if (k < 0) return PrimError("sequence too short", arg);
  Skip(list, k);
  KeepTail(arg, list);
}

void PrimTakel(Val& arg, int16_t) {
  ListCell* list = nullptr;
  int32_t n = GetSeqIndex(arg, list);
  if (n < 0) return;
  // The length is checked before any cell is taken, so a huge count on a
  // short sequence costs nothing.
  ListCell* end = list;
  if (!Skip(end, n)) return PrimError("sequence too short", arg);
  KeepHead(arg, n);
}

void PrimDropr(Val& arg, int16_t) {
  ListCell* list = nullptr;
  int32_t n = GetSeqIndex(arg, list);
  if (n < 0) return;
  int32_t k = ListLength(list) - n;
  if (k < 0) return PrimError("sequence too short", arg);
  KeepHead(arg, k);
}

void PrimRepeat(Val& arg, int16_t) {
  if (!IsPair(arg, AnyTag, NumTags)) return PrimError("not <object number>", arg);
  int32_t n = 0;
  switch (ToInteger(arg.List->Next->Val, n)) {
    case 1: return PrimError("repetition value not integer", arg);
    case 2: return PrimError("repetition value too big", arg);
  }
  if (n < 0) return PrimError("negative repetition", arg);
  ListCell* l = MakeList(arg.List->Val, n);
  if (ErrorFlag) {
    DelLPtr(l);
    l = nullptr;
  }
  RepTag(arg, LIST);
  arg.List = l;
}

void PrimAssoc(Val& arg, int16_t) {
  if (!IsPair(arg, SeqTag, AnyTag)) return PrimError(ArgMessages[MsgSequenceObject], arg);
  const Val& key = arg.List->Next->Val;
  for (ListCell* e = arg.List->Val.List; e; e = e->Next) {
    if (e->Val.Tag != LIST) return PrimError("element not sequence", arg);
    if (e->Val.List && EqualObjects(e->Val.List->Val, key)) return RepObject(arg, e->Val);
  }
  MakeBool(arg, 0);
}

namespace {
const BuiltinRow IndexTable[] = {
    {"dropl", -1, PrimDropl},   {"dropr", -1, PrimDropr}, {"pick", -1, PrimPick},
    {"repeat", -1, PrimRepeat}, {"takel", -1, PrimTakel}, {"taker", -1, PrimTaker},
};
}  // namespace

void InitIndex() { RegisterTable(IndexTable, SysDir); }

void InitAssoc() { RegisterBuiltin(PrimAssoc, "assoc", SysDir, -1); }
