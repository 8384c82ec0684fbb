#include "storage/val.h"

#include <cstdio>

#include "interp/errors.h"
#include "interp/stack.h"
#include "storage/pool.h"
#include "storage/strings.h"
#include "tree/node.h"

ListCell* FreeList = nullptr;
CellPool ListPool{.CellBytes = sizeof(ListCell), .PageCells = ListPageCells};

namespace {
void TakeRef(Val& dst, const Val& src) {
  switch (src.Tag) {
    case BOOLEAN: dst.Bool = src.Bool; break;
    case INT: dst.Int = src.Int; break;
    case FLOAT: dst.Float = src.Float; break;
    case LIST: dst.List = CopyLPtr(src.List); break;
    case STRING: dst.String = CopySPtr(src.String); break;
    case NODE: dst.NodePtr = CopyNPtr(src.NodePtr); break;
    case CODE: dst.Code = src.Code; break;
    default: break;
  }
}
// Releases what a value holds, by its tag; the value itself is not changed.
inline void ReleaseContent(const Val& v) {
  switch (v.Tag) {
    case LIST: DelLPtr(v.List); break;
    case STRING: DelSPtr(v.String); break;
    case NODE: ReleaseNPtr(v.NodePtr); break;
    default: break;
  }
}
}  // namespace

int64_t FreeListCount() {
  int64_t n = PoolFreshCells(ListPool);
  for (ListCell* c = FreeList; c; c = c->Next) n++;
  return n;
}

int64_t ListPagesMade() { return ListPool.PagesMade; }
int64_t ListCellsInUse() { return ListPool.InUse; }
const CellPool& ListPoolState() { return ListPool; }

namespace {
// A page once refused stays refused until the way that reports asks for
// one, or the next command: memory that ran out for a caller that asked
// without a report (and went another way) is reported by that way, not
// found again by a second try.
bool PageRefused = false;
}  // namespace

ListCell* AllocListPage() {
  if (PageRefused) return nullptr;
  auto* page = reinterpret_cast<ListCell*>(AddPoolPage(ListPool));
  PageRefused = !page;
  return page;
}

void ForgetRefusedPage() { PageRefused = false; }

bool ReserveCells(int64_t n) {
  while (PoolFreeCells(ListPool) < n) {
    if (!AllocListPage()) {
      PageRefused = false;
      ReportExhausted(ErrListCells);
      return false;
    }
  }
  return true;
}

ListCell* TakeFreshOrNewCell() {
  if (PoolFreeCells(ListPool) == 0 && !ReserveCells(1)) return nullptr;
  ListPool.InUse++;
  ListCell* c = TakeFreshCell();
  c->Next = nullptr;
  return c;
}

namespace {
// NewCells the general way: the free list's cells, fresh ones after them,
// a page made first where the pool has too few.
__attribute__((noinline)) void NewCellsGeneral(ListCell** head, int64_t n) {
  if (PoolFreeCells(ListPool) < n && !ReserveCells(n)) return;
  ListPool.InUse += n;
  ListCell* first = FreeList;
  ListCell** slot = &first;
  int64_t i = 0;
  for (; i < n && *slot; i++) slot = &(*slot)->Next;
  FreeList = *slot;
  for (; i < n; i++) {
    ListCell* c = TakeFreshCell();
    *slot = c;
    slot = &c->Next;
  }
  *slot = *head;
  *head = first;
}
}  // namespace

// The first n cells of the free list, where it has them: a path that
// calls nothing, so that it saves no registers. (Many cells go the general
// way at once, so that a short free list is not walked twice.)
void NewCells(ListCell** head, int64_t n) {
  if (n <= 0) return;
  if (n > 8) return NewCellsGeneral(head, n);
  ListCell* first = FreeList;
  ListCell** slot = &first;
  for (int64_t i = 0; i < n; i++) {
    if (!*slot) return NewCellsGeneral(head, n);
    slot = &(*slot)->Next;
  }
  FreeList = *slot;
  ListPool.InUse += n;
  *slot = *head;
  *head = first;
}

int64_t ReturnFreeMemory() { return ReturnFreeChunks(ListPool, FreeList) + ReturnFreeStrChunks(); }

ListCell* MakeList(const Val& v, int32_t n) {
  ListCell* list = nullptr;
  NewCells(&list, n);
  if (ErrorFlag) return list;
  for (ListCell* c = list; c; c = c->Next) CopyObject(c->Val, v);
  return list;
}

int32_t ListLength(const ListCell* p) {
  int32_t n = 0;
  for (; p; p = p->Next) n++;
  return n;
}

void CopyRefObject(Val& dst, const Val& src) {
  dst.Tag = src.Tag;
  if (src.Tag > CODE) {
    fprintf(stderr, "CopyObject: unknown tag = %d\n", src.Tag);
    return;
  }
  TakeRef(dst, src);
}

void RepRefObject(Val& dst, const Val& src) {
  Val old = dst;
  dst.Tag = src.Tag;
  TakeRef(dst, src);
  ReleaseContent(old);
}

void RepRefTag(Val& v, uint8_t tag) {
  Val old = v;
  v.Tag = tag;
  ReleaseContent(old);
}

void MakeBool(Val& v, int16_t b) {
  RepTag(v, BOOLEAN);
  v.Bool = b;
}

void MakeInt(Val& v, int32_t n) {
  RepTag(v, INT);
  v.Int = n;
}

void MakeFloat(Val& v, double x) {
  RepTag(v, FLOAT);
  v.Float = x;
}

// Where an error was there already (memory the system refused, say), the
// cells that were had are let go again: nothing is made after it.
ListCell* CopySharedCell(ListCell* p) {
  ListCell* rest = CopyLPtr(p->Next);
  if (!ErrorFlag) NewCells(&rest, 1);
  if (ErrorFlag) {
    DelLPtr(rest);
    return nullptr;
  }
  CopyObject(rest->Val, p->Val);
  return rest;
}

void ReleaseChain(ListCell* p) {
  StackProbe();
  ListCell* last = p;
  int64_t freed = 0;
  for (ListCell* c = p;;) {
    freed++;
    c->Refs = 1;
    Val v = c->Val;
    c->Val.Tag = BOTTOM;
    ReleaseContent(v);
    last = c;
    ListCell* next = c->Next;
    if (!next || --next->Refs != 0) break;
    c = next;
  }
  last->Next = FreeList;
  FreeList = p;
  ListPool.InUse -= freed;
}

void RepLPtr(ListCell** slot, ListCell* p) {
  ListCell* q = CopyLPtr(p);
  if (ErrorFlag) return;
  DelLPtr(*slot);
  *slot = q;
}

ListCell** CopySpine(ListCell** slot, ListCell* p) {
  ListCell* copy = nullptr;
  NewCells(&copy, ListLength(p));
  if (ErrorFlag) {
    DelLPtr(copy);
    return nullptr;
  }
  ListCell* d = copy;
  ListCell** last = nullptr;
  for (ListCell* s = p; s; s = s->Next, d = d->Next) {
    CopyObject(d->Val, s->Val);
    if (ErrorFlag) {
      DelLPtr(copy);
      return nullptr;
    }
    last = &d->Next;
  }
  *slot = copy;
  return last;
}

void UnshareSpine(ListCell** slot) {
  while (*slot && (*slot)->Refs == 1) slot = &(*slot)->Next;
  ListCell* c = *slot;
  if (!c) return;
  c->Refs--;
  CopySpine(slot, c);
  // No copy made: c is still held here.
  if (*slot == c) c->Refs++;
}

void UnshareSpines(ListCell** slot) {
  UnshareSpine(slot);
  if (ErrorFlag) return;
  for (ListCell* c = *slot; c; c = c->Next) {
    if (c->Val.Tag != LIST) continue;
    UnshareSpine(&c->Val.List);
    if (ErrorFlag) return;
  }
}

int32_t MeasureList(const ListCell* p, int32_t limit, int32_t& own) {
  int32_t n = 0;
  own = -1;
  for (; p && n < limit; p = p->Next, n++)
    if (own < 0 && p->Refs != 1) own = n;
  if (own < 0) own = n;
  return n;
}

void CloseSource(CellSource& src) {
  DelLPtr(src.Held);
  src.Held = src.At = nullptr;
}

int IsPair(const Val& v, uint16_t firstMask, uint16_t secondMask) {
  if (v.Tag != LIST) return 0;
  ListCell* a = v.List;
  if (!a || !a->Next || a->Next->Next) return 0;
  return (firstMask >> a->Val.Tag & 1) && (secondMask >> a->Next->Val.Tag & 1);
}
