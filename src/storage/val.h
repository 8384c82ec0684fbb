// Values and list cells: the tagged value Val, the pool of reference-counted
// list cells that sequences are made of, copying and releasing of values, and
// the copy-on-write operations that let a primitive change a list in place.
// This unit owns FreeList and the list-cell pool (its memory: storage/pool.h).
#pragma once
#include <cassert>
#include <cstdint>

#include "storage/pool.h"

struct ListCell;
struct StrCell;
struct Node;

enum Tag : uint8_t {
  BOTTOM = 0,
  BOOLEAN = 1,
  INT = 2,
  FLOAT = 3,
  LIST = 4,
  STRING = 5,
  NODE = 6,
  CODE = 7,  // built-in code of a function node; never inside an object
};

// Built-in code: an index into the handler registry (tree/node.h) and the
// row's parameter.
struct BuiltinCode {
  uint32_t Handler;
  int16_t Param;
};

struct Val {
  union {
    int16_t Bool;
    int32_t Int;
    double Float;
    ListCell* List;
    StrCell* String;
    Node* NodePtr;
    BuiltinCode Code;
  };
  uint8_t Tag = BOTTOM;
  Val() : Float(0) {}
};

// The count sits in the padding after the value's tag: a cell is 24 bytes,
// not 32. Assigning to a cell's value copies the value's data alone (the
// value may share its padding), so the count is never overwritten.
struct ListCell {
  [[no_unique_address]] ::Val Val;
  uint16_t Refs;
  ListCell* Next;
};
static_assert(sizeof(ListCell) <= sizeof(Val) + sizeof(void*), "a cell's count lies in its value's padding");

constexpr int ListPageCells = 256;

// Adds a page of fresh cells to the pool; its first cell, or null when the
// ceiling or the system refuses (then, until the next command, to all but
// the first request that reports: ReserveCells).
ListCell* AllocListPage();
void ForgetRefusedPage();
void NewCells(ListCell** head, int64_t n);
// For builders that fill cells as they link them: ReserveCells makes sure n
// cells can be taken (reporting exhaustion when not), then each TakeCell
// hands out one, with Refs 1, tag BOTTOM and Next null. TakeCell makes a page
// itself when none is left (copying an element may take reserved cells), and
// is null when that fails.
bool ReserveCells(int64_t n);
inline ListCell* TakeCell();
ListCell* MakeList(const Val& v, int32_t n);
int32_t ListLength(const ListCell* p);
// A number, a boolean or a bottom holds no reference: copying one is a plain
// copy, inline, and only the rest takes the general path.
inline bool IsImmediate(const Val& v) { return v.Tag <= FLOAT; }
// One more reference to the list p: inline while its first cell's count
// has room; a cell whose count is full is copied (CopySharedCell).
ListCell* CopySharedCell(ListCell* p);
inline ListCell* CopyLPtr(ListCell* p) {
  if (!p || p->Refs != 65535) {
    if (p) p->Refs++;
    return p;
  }
  return CopySharedCell(p);
}
void CopyRefObject(Val& dst, const Val& src);
inline void CopyObject(Val& dst, const Val& src) {
  if (IsImmediate(src)) {
    dst = src;
    return;
  }
  if (src.Tag == LIST) {
    dst.Tag = LIST;
    dst.List = CopyLPtr(src.List);
    return;
  }
  CopyRefObject(dst, src);
}
void RepRefObject(Val& dst, const Val& src);
inline void RepObject(Val& dst, const Val& src) {
  if (IsImmediate(src) && IsImmediate(dst)) {
    dst = src;
    return;
  }
  RepRefObject(dst, src);
}
void RepRefTag(Val& v, uint8_t tag);
// A number, a boolean or a bottom holds nothing to release.
inline void RepTag(Val& v, uint8_t tag) {
  if (IsImmediate(v)) {
    v.Tag = tag;
    return;
  }
  RepRefTag(v, tag);
}
void MakeBool(Val& v, int16_t b);
void MakeInt(Val& v, int32_t n);
void MakeFloat(Val& v, double x);
// Gives back the cells of a list whose last reference has gone.
void ReleaseChain(ListCell* p);
inline void DelLPtr(ListCell* p) {
  assert((!p || p->Refs > 0) && "a cell released is held");
  if (p && --p->Refs == 0) ReleaseChain(p);
}
void RepLPtr(ListCell** slot, ListCell* p);
ListCell** CopySpine(ListCell** slot, ListCell* p);
void UnshareSpine(ListCell** slot);
void UnshareSpines(ListCell** slot);

// The number of cells of p, at most limit, and in own how many of them come
// before its first shared cell (count above 1).
int32_t MeasureList(const ListCell* p, int32_t limit, int32_t& own);

// Hands out the cells of a list, one by one, as cells the caller owns: the
// list's own cells while they are private, copies in fresh cells (TakeCell)
// from its first shared cell on. The source holds the reference to the list
// that the caller gave it; CloseSource releases what was not handed out.
struct CellSource {
  ListCell* Held;  // the rest of the list, or its first shared cell
  ListCell* At;    // the next cell to hand out
  bool Own;
};
inline CellSource OpenSource(ListCell* list) { return {list, list, true}; }
// The next cell, its Next null; null when cells ran out. Copying an element
// can run out of cells too: the caller tests ErrorFlag when it matters.
inline ListCell* SourceCell(CellSource& src);
inline ListCell* DropSourceCell(CellSource& src);
void CloseSource(CellSource& src);

// True when v is a sequence of two elements whose tags are in the masks.
int IsPair(const Val& v, uint16_t firstMask, uint16_t secondMask);

// Tag masks for IsPair and the type tests.
constexpr uint16_t AnyTag = 0xFFFF;
constexpr uint16_t BoolTag = 1 << BOOLEAN;
constexpr uint16_t NumTags = 1 << INT | 1 << FLOAT;
constexpr uint16_t SeqTag = 1 << LIST;
constexpr uint16_t AtomTags = 1 << BOOLEAN | 1 << INT | 1 << FLOAT | 1 << STRING;

// A boolean's truth: any value other than 0 is true.
inline bool IsTrue(const Val& v) { return v.Bool != 0; }

template <typename T>
inline void Rot3(T* a, T* b, T* c) {
  T t = *a;
  *a = *b;
  *b = *c;
  *c = t;
}

// Counts for tests: free cells ready to be handed out (on FreeList or fresh),
// pages made so far, and cells handed out and not yet released.
int64_t FreeListCount();
int64_t ListPagesMade();
int64_t ListCellsInUse();
const CellPool& ListPoolState();

// The free cells and their pool: the hot paths that take cells are inline.
extern ListCell* FreeList;
extern CellPool ListPool;

// One fresh cell, made ready as it is handed out; the caller has made sure
// one is there and counts it.
inline ListCell* TakeFreshCell() {
  if (ListPool.Bump == ListPool.End) NextFreshRegion(ListPool);
  assert(ListPool.Bump + sizeof(ListCell) <= ListPool.End && "a fresh cell lies in the region in hand");
  auto* c = reinterpret_cast<ListCell*>(ListPool.Bump);
  ListPool.Bump += sizeof(ListCell);
  c->Refs = 1;
  c->Val.Tag = BOTTOM;
  return c;
}

// TakeCell once the free list is empty: a fresh cell, a new page first when
// none is left.
ListCell* TakeFreshOrNewCell();

inline ListCell* TakeCell() {
  ListCell* c = FreeList;
  if (!c) return TakeFreshOrNewCell();
  assert(c->Refs == 1 && c->Val.Tag == BOTTOM && "a free cell is empty");
  FreeList = c->Next;
  ListPool.InUse++;
  c->Next = nullptr;
  return c;
}

// A cell held once whose rest has been taken away (Next null) given back:
// at once where its value holds no reference.
inline void DropCell(ListCell* c) {
  assert(c->Refs == 1 && !c->Next && "a cell dropped is held once and alone");
  if (!IsImmediate(c->Val)) return DelLPtr(c);
  c->Val.Tag = BOTTOM;
  c->Next = FreeList;
  FreeList = c;
  ListPool.InUse--;
}

// The next cell unlinked and handed over while the list's own cells last;
// null from its first shared cell on, which the caller then copies or skips.
inline ListCell* OwnSourceCell(CellSource& src) {
  ListCell* c = src.At;
  if (src.Own && c->Refs == 1) {
    // The reference c held on the rest passes to the source.
    src.Held = src.At = c->Next;
    c->Next = nullptr;
    return c;
  }
  src.Own = false;
  return nullptr;
}

// Passes over the next cell, which is not handed out: the list's own cell
// comes back unlinked for the caller to give back, a shared one stays (null).
inline ListCell* DropSourceCell(CellSource& src) {
  if (ListCell* c = OwnSourceCell(src)) return c;
  src.At = src.At->Next;
  return nullptr;
}

inline ListCell* SourceCell(CellSource& src) {
  if (ListCell* c = OwnSourceCell(src)) return c;
  ListCell* d = TakeCell();
  if (!d) return nullptr;
  CopyObject(d->Val, src.At->Val);
  src.At = src.At->Next;
  return d;
}

// Gives the wholly free chunks of the list and string pools back to the
// system when most of a pool is free; the command loop calls it after every
// command. Returns the number of chunks given back.
int64_t ReturnFreeMemory();
