#include "prims/seq.h"

#include "interp/errors.h"
#include "storage/numconv.h"
#include "tree/node.h"

namespace {
// Moves the list out of a sequence value, which is left empty (bottom).
ListCell* TakeList(Val& v) {
  ListCell* p = v.List;
  v.Tag = BOTTOM;
  return p;
}

// Makes the pair's own two cells private, then the spine of the sequence
// held by the element at position k (0 or 1). The other element is not
// changed, so it stays shared.
bool UnsharePairSeq(Val& arg, int k) {
  UnshareSpine(&arg.List);
  if (ErrorFlag) return false;
  ListCell* c = k == 0 ? arg.List : arg.List->Next;
  UnshareSpine(&c->Val.List);
  return !ErrorFlag;
}

// Makes the list held in *slot private and returns the slot at its end, in
// one walk when the list is private already; null when cells run out.
ListCell** PrivateEnd(ListCell** slot) {
  while (*slot && (*slot)->Refs == 1) slot = &(*slot)->Next;
  if (!*slot) return slot;
  UnshareSpine(slot);
  if (ErrorFlag) return nullptr;
  while (*slot) slot = &(*slot)->Next;
  return slot;
}
}  // namespace

void PrimId(Val&, int16_t) {}

void PrimLength(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  MakeInt(arg, ListLength(arg.List));
}

void PrimIota(Val& arg, int16_t) {
  int32_t n = 0;
  switch (ToInteger(arg, n)) {
    case 1: return PrimError("not an integer", arg);
    case 2: return PrimError("too big", arg);
  }
  if (n < 0) return PrimError("negative", arg);
  RepTag(arg, LIST);
  arg.List = nullptr;
  NewCells(&arg.List, n);
  if (ErrorFlag) return;
  int32_t i = 0;
  for (ListCell* c = arg.List; c; c = c->Next) {
    c->Val.Tag = INT;
    c->Val.Int = ++i;
  }
}

void PrimTl(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  if (!arg.List) return PrimError(ArgMessages[MsgEmptySequence], arg);
  RepLPtr(&arg.List, arg.List->Next);
}

void PrimTlr(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  if (!arg.List) return PrimError(ArgMessages[MsgEmptySequence], arg);
  // Only the cells before the last need be private: the last is released.
  ListCell** last = &arg.List;
  while ((*last)->Next) {
    if ((*last)->Refs != 1) {
      UnshareSpine(last);
      if (ErrorFlag) return;
    }
    last = &(*last)->Next;
  }
  RepLPtr(last, nullptr);
}

void PrimReverse(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  // The cells are made private as the walk meets the first shared one, so a
  // private list is walked once.
  ListCell* rest = arg.List;
  ListCell* done = nullptr;
  while (rest) {
    if (rest->Refs != 1) {
      UnshareSpine(&rest);
      if (ErrorFlag) break;
    }
    Rot3(&rest, &rest->Next, &done);
  }
  // Out of cells: turn the part done back, so the argument stays as it was.
  while (rest && done) Rot3(&done, &done->Next, &rest);
  arg.List = rest ? rest : done;
}

void PrimCat(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  if (!arg.List) return;
  for (ListCell* c = arg.List; c; c = c->Next)
    if (c->Val.Tag != LIST) return PrimError("elements not sequences", arg);
  UnshareSpine(&arg.List);
  if (ErrorFlag) return;
  // Each row is made private and walked once, as the end of the join moves
  // through it; the last row is linked in as it stands, shared or not.
  ListCell* first = arg.List;
  ListCell** tail = &first->Val.List;
  for (ListCell* c = first->Next; c; c = c->Next) {
    tail = PrivateEnd(tail);
    if (!tail) return;
    *tail = TakeList(c->Val);
  }
  arg.List = TakeList(first->Val);
  DelLPtr(first);
}

void PrimApndl(Val& arg, int16_t) {
  if (!IsPair(arg, AnyTag, SeqTag)) return PrimError(ArgMessages[MsgObjectSequence], arg);
  UnshareSpine(&arg.List);
  if (ErrorFlag) return;
  ListCell* first = arg.List;
  RepLPtr(&first->Next, first->Next->Val.List);
}

void PrimApndr(Val& arg, int16_t) {
  if (!IsPair(arg, SeqTag, AnyTag)) return PrimError(ArgMessages[MsgSequenceObject], arg);
  UnshareSpine(&arg.List);
  if (ErrorFlag) return;
  ListCell* first = arg.List;
  ListCell** end = PrivateEnd(&first->Val.List);
  if (!end) return;
  *end = first->Next;
  first->Next = nullptr;
  arg.List = TakeList(first->Val);
  DelLPtr(first);
}

void PrimDistl(Val& arg, int16_t) {
  if (!IsPair(arg, AnyTag, SeqTag)) return PrimError(ArgMessages[MsgObjectSequence], arg);
  if (!UnsharePairSeq(arg, 1)) return;
  ListCell* pair = arg.List;
  int32_t n = ListLength(pair->Next->Val.List);
  ListCell* r = nullptr;
  NewCells(&r, n);
  if (ErrorFlag) return;
  ListCell* x = MakeList(pair->Val, n);
  if (ErrorFlag) {
    DelLPtr(r);
    DelLPtr(x);
    return;
  }
  ListCell* l = pair->Next->Val.List;
  pair->Next->Val.List = nullptr;
  // Each result cell takes the next copy of x, and that copy the next
  // element cell of s, in one rotation.
  for (ListCell* c = r; c; c = c->Next) {
    c->Val.Tag = LIST;
    c->Val.List = nullptr;
    Rot5(&c->Val.List, &x, &x->Next, &l, &l->Next);
  }
  DelLPtr(pair);
  arg.List = r;
}

void PrimDistr(Val& arg, int16_t) {
  if (!IsPair(arg, SeqTag, AnyTag)) return PrimError(ArgMessages[MsgSequenceObject], arg);
  if (!UnsharePairSeq(arg, 0)) return;
  ListCell* pair = arg.List;
  int32_t n = ListLength(pair->Val.List);
  ListCell* r = nullptr;
  NewCells(&r, n);
  if (ErrorFlag) return;
  ListCell* l = TakeList(pair->Val);
  ListCell* y = pair->Next;  // every pair of the result ends in this one cell
  for (ListCell* c = r; c; c = c->Next) {
    ListCell* e = l;
    l = e->Next;
    e->Next = CopyLPtr(y);
    c->Val.Tag = LIST;
    c->Val.List = e;
    if (ErrorFlag) {
      DelLPtr(r);
      DelLPtr(l);
      return;
    }
  }
  DelLPtr(pair);
  arg.List = r;
}

const char* CheckRectangular(const Val& v, int32_t& m) {
  if (v.Tag != LIST) return "argument not a sequence.";
  if (!v.List) return "argument is empty sequence.";
  for (ListCell* c = v.List; c; c = c->Next) {
    if (c->Val.Tag != LIST) return "argument subelements must be sequences.";
    int32_t len = ListLength(c->Val.List);
    if (c == v.List) m = len;
    else if (len != m) return "argument not rectangular.";
  }
  return nullptr;
}

void PrimTrans(Val& arg, int16_t) {
  int32_t m = 0;
  if (const char* msg = CheckRectangular(arg, m)) return PrimError(msg, arg);
  UnshareSpines(&arg.List);
  if (ErrorFlag) return;
  ListCell* r = nullptr;
  NewCells(&r, m);
  // Column j is the chain of the j-th cells of the rows, relinked in place.
  for (ListCell* c = r; c; c = c->Next) {
    c->Val.Tag = LIST;
    c->Val.List = arg.List->Val.List;
    for (ListCell* row = arg.List; row; row = row->Next) {
      ListCell* cell = row->Val.List;
      row->Val.List = cell->Next;
      cell->Next = row->Next ? row->Next->Val.List : nullptr;
    }
  }
  DelLPtr(arg.List);
  arg.List = r;
}

namespace {
const BuiltinRow SeqTable[] = {
    {"apndl", -1, PrimApndl}, {"apndr", -1, PrimApndr},   {"cat", -1, PrimCat},
    {"distl", -1, PrimDistl}, {"distr", -1, PrimDistr},   {"id", -1, PrimId},
    {"iota", -1, PrimIota},   {"length", -1, PrimLength}, {"reverse", -1, PrimReverse},
    {"tl", -1, PrimTl},       {"tlr", -1, PrimTlr},       {"trans", -1, PrimTrans},
};
}  // namespace

void InitSeq() { RegisterTable(SeqTable, SysDir); }
