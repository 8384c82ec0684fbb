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

// Links c at *tail and moves tail on to c's Next.
void Append(ListCell**& tail, ListCell* c) {
  *tail = c;
  tail = &c->Next;
}

// False, with the cells given back, when any of one result element's cells
// could not be had.
bool AllTaken(ListCell* a, ListCell* b, ListCell* c = nullptr, bool third = false) {
  if (a && b && (c || !third)) return true;
  DelLPtr(a);
  DelLPtr(b);
  DelLPtr(c);
  return false;
}

// The end of a builder: the rest of the source goes back and, when cells ran
// out, what was built, leaving the argument its (now partial) pair.
void Finish(Val& arg, CellSource& src, ListCell* built) {
  CloseSource(src);
  if (ErrorFlag) return DelLPtr(built);
  DelLPtr(arg.List);
  arg.List = built;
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
  if (!ReserveCells(n)) return;
  // Each cell is filled as it is linked: one pass.
  ListCell** tail = &arg.List;
  for (int32_t i = 1; i <= n; i++) {
    ListCell* c = TakeCell();
    c->Val.Tag = INT;
    c->Val.Int = i;
    Append(tail, c);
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
  // Each cell in turn goes to the front of the result: the list's own cells
  // relinked while they are private, copies from its first shared cell on.
  ListCell* rest = arg.List;
  ListCell* done = nullptr;
  while (rest && rest->Refs == 1) Rot3(&rest, &rest->Next, &done);
  if (rest && !ReserveCells(ListLength(rest))) {
    // Out of cells: turn the part done back, so the argument stays as it was.
    while (done) Rot3(&done, &done->Next, &rest);
    arg.List = rest;
    return;
  }
  for (ListCell* c = rest; c && !ErrorFlag; c = c->Next) {
    ListCell* d = TakeCell();
    if (!d) break;
    CopyObject(d->Val, c->Val);
    d->Next = done;
    done = d;
  }
  DelLPtr(rest);
  arg.List = done;
  if (ErrorFlag) {
    DelLPtr(done);
    arg.List = nullptr;  // the empty sequence
  }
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

namespace {
// Passes over the next cell of src, which is not handed out: a cell of the
// source's own goes to the end of the chain at *tail, the rest stays.
void SkipSourceCell(CellSource& src, ListCell**& tail) {
  if (ListCell* c = DropSourceCell(src)) Append(tail, c);
}

// The cells distl needs for the elements kept of a sequence whose cells are
// its own up to index own: a result cell and one for the copy of x per
// pair, and a copy of each element kept from index own on.
int64_t DistlCells(int32_t n, int32_t own, const uint8_t* keep) {
  if (!keep) return 2 * int64_t(n) + (n - own);
  int64_t need = 0;
  for (int32_t i = 0; i < n; i++)
    if (keep[i]) need += i < own ? 2 : 3;
  return need;
}

// distl on arg, private and with its cells reserved, for the elements that
// keep marks (all of them when it is null).
void DistlBuild(Val& arg, const uint8_t* keep) {
  ListCell* pair = arg.List;
  CellSource src = OpenSource(TakeList(pair->Next->Val));
  ListCell* r = nullptr;
  ListCell** tail = &r;
  ListCell* dropped = nullptr;
  ListCell** dropTail = &dropped;
  for (int32_t i = 0; src.At && !ErrorFlag; i++) {
    if (keep && !keep[i]) {
      SkipSourceCell(src, dropTail);
      continue;
    }
    ListCell* c = TakeCell();
    ListCell* x = TakeCell();
    ListCell* e = SourceCell(src);
    if (!AllTaken(c, x, e, true)) break;
    CopyObject(x->Val, pair->Val);
    x->Next = e;
    c->Val.Tag = LIST;
    c->Val.List = x;
    Append(tail, c);
  }
  DelLPtr(dropped);
  Finish(arg, src, r);
}
}  // namespace

// distl and distr build each pair from the element cells of s as they
// stand: s's own cells are relinked while they are private, and from its
// first shared cell on each element is copied into a fresh cell. Cells are
// reserved before anything changes, and each is filled as it is taken.
void PrimDistl(Val& arg, int16_t) {
  if (!IsPair(arg, AnyTag, SeqTag)) return PrimError(ArgMessages[MsgObjectSequence], arg);
  UnshareSpine(&arg.List);
  if (ErrorFlag) return;
  int32_t own = 0;
  int32_t n = MeasureList(arg.List->Next->Val.List, INT32_MAX, own);
  if (!ReserveCells(DistlCells(n, own, nullptr))) return;
  DistlBuild(arg, nullptr);
}

bool DistlKept(Val& arg, const uint8_t* keep, int32_t n, int32_t own) {
  // Making the pair private takes at most its two cells.
  if (arg.List->Refs != 1 || arg.List->Next->Refs != 1) own = 0;
  int64_t need = DistlCells(n, own, keep) + 2;
  while (PoolFreeCells(ListPoolState()) < need)
    if (!AllocListPage()) return false;
  UnshareSpine(&arg.List);
  DistlBuild(arg, keep);
  return true;
}

void PrimDistr(Val& arg, int16_t) {
  if (!IsPair(arg, SeqTag, AnyTag)) return PrimError(ArgMessages[MsgSequenceObject], arg);
  UnshareSpine(&arg.List);
  if (ErrorFlag) return;
  ListCell* pair = arg.List;
  int32_t own = 0;
  int32_t n = MeasureList(pair->Val.List, INT32_MAX, own);
  if (!ReserveCells(int64_t(n) + (n - own))) return;
  CellSource src = OpenSource(TakeList(pair->Val));
  ListCell* y = pair->Next;  // every pair of the result ends in this one cell
  ListCell* r = nullptr;
  ListCell** tail = &r;
  for (int32_t i = 0; i < n && !ErrorFlag; i++) {
    ListCell* c = TakeCell();
    ListCell* e = SourceCell(src);
    if (!AllTaken(c, e)) break;
    e->Next = CopyLPtr(y);
    c->Val.Tag = LIST;
    c->Val.List = e;
    Append(tail, c);
  }
  Finish(arg, src, r);
}

namespace {
// Null when v is a non-empty sequence of sequences of one length (m is set
// to it); otherwise the message for the first fault. Also counts in copies
// the row cells that trans must copy: those from a row's first shared cell
// on, and every cell of the rows from the first shared outer cell on.
const char* CheckRows(const Val& v, int32_t& m, int64_t& copies) {
  if (v.Tag != LIST) return "argument not a sequence.";
  if (!v.List) return "argument is empty sequence.";
  bool shared = false;
  for (ListCell* c = v.List; c; c = c->Next) {
    if (c->Val.Tag != LIST) return "argument subelements must be sequences.";
    int32_t own = 0;
    int32_t len = MeasureList(c->Val.List, INT32_MAX, own);
    if (c == v.List) m = len;
    else if (len != m) return "argument not rectangular.";
    shared = shared || c->Refs != 1;
    copies += shared ? len : len - own;
  }
  return nullptr;
}
}  // namespace

void PrimTrans(Val& arg, int16_t) {
  int32_t m = 0;
  int64_t copies = 0;
  if (const char* msg = CheckRows(arg, m, copies)) return PrimError(msg, arg);
  UnshareSpine(&arg.List);
  if (ErrorFlag) return;
  ListCell* cols = nullptr;
  NewCells(&cols, m);
  if (ErrorFlag || !ReserveCells(copies)) {
    DelLPtr(cols);
    DelLPtr(arg.List);
    arg.List = nullptr;  // the empty sequence
    return;
  }
  // The rows are taken last to first, and each row's j-th cell is pushed on
  // the front of column j: the rows' own cells relinked, copies of the rest.
  ListCell* rows = nullptr;
  for (ListCell* c = arg.List; c;) Rot3(&c, &c->Next, &rows);
  arg.List = rows;
  for (ListCell* c = cols; c; c = c->Next) {
    c->Val.Tag = LIST;
    c->Val.List = nullptr;
  }
  for (ListCell* row = rows; row && !ErrorFlag; row = row->Next) {
    CellSource src = OpenSource(TakeList(row->Val));
    for (ListCell* c = cols; c; c = c->Next) {
      ListCell* e = SourceCell(src);
      if (!e) break;
      e->Next = c->Val.List;
      c->Val.List = e;
    }
    CloseSource(src);
  }
  DelLPtr(arg.List);
  arg.List = nullptr;
  if (ErrorFlag) return DelLPtr(cols);  // the empty sequence
  arg.List = cols;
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
