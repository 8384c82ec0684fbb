#include "storage/strings.h"

#include <cstdio>
#include <cstring>

#include "interp/errors.h"
#include "storage/pool.h"

StrCell* CharStrings[256];

namespace {
StrCell* StrFreeList = nullptr;

CellPool StrPool{.CellBytes = sizeof(StrCell), .PageCells = StrPageCells};


// Links a new, zeroed cell at the end of a string under construction and
// puts the cursor at its start.
bool OpenCell(StrCursor& cur) {
  StrCell* cell = NewStrCell();
  if (!cell) return false;
  memset(cell->Chars, 0, StrTailChars);
  if (!*cur.Slot) {
    StrRefs(cell) = 1;
    *cur.Slot = cell;
    cur.Left = StrHeadChars;
  } else {
    cur.Cell->Next = cell;
    cur.Left = StrTailChars;
  }
  cur.Cell = cell;
  cur.Pos = cell->Chars;
  return true;
}

// Makes sure n string cells can be had, reporting when they cannot.
bool RoomForStrCells(int64_t n) {
  while (PoolFreeCells(StrPool) < n) {
    if (!AllocStrPage()) {
      ErrorFlag = ErrStrCells;
      printf("NO MORE STRING CELLS LEFT\n");
      return false;
    }
  }
  return true;
}

// One fresh cell; the caller has made sure there is one and counts it.
StrCell* TakeFreshStrCell() {
  if (StrPool.Bump == StrPool.End) NextFreshRegion(StrPool);
  auto* c = reinterpret_cast<StrCell*>(StrPool.Bump);
  StrPool.Bump += sizeof(StrCell);
  return c;
}

// The spare one-character strings handed out once CharStrings[c] is held
// 65535 times. The table holds no reference: FreeString clears an entry
// whose string goes.
StrCell* CharSpare[256];

// The cells a string of n characters takes.
int64_t CellsFor(int64_t n) {
  return n <= StrHeadChars ? 1 : 1 + (n - StrHeadChars + StrTailChars - 1) / StrTailChars;
}
}  // namespace

int64_t StrPagesMade() { return StrPool.PagesMade; }

int64_t StrFreeListCount() {
  int64_t n = PoolFreshCells(StrPool);
  for (StrCell* c = StrFreeList; c; c = c->Next) n++;
  return n;
}

int64_t StrCellsInUse() { return StrPool.InUse; }
const CellPool& StrPoolState() { return StrPool; }
int64_t ReturnFreeStrChunks() { return ReturnFreeChunks(StrPool, StrFreeList); }

StrCell* AllocStrPage() { return reinterpret_cast<StrCell*>(AddPoolPage(StrPool)); }

StrCell* NewStrCell() {
  StrCell* c = StrFreeList;
  if (c) {
    StrFreeList = c->Next;
  } else {
    if (!RoomForStrCells(1)) return nullptr;
    c = TakeFreshStrCell();
    c->Chars[0] = 0;
  }
  StrPool.InUse++;
  StrRefs(c) = 1;
  c->Next = nullptr;
  return c;
}

StrCell* NewStrCells(int64_t n) {
  if (!RoomForStrCells(n)) return nullptr;
  StrPool.InUse += n;
  // The first n cells of the free list, and fresh cells where it ends.
  StrCell* first = StrFreeList;
  StrCell** slot = &first;
  int64_t i = 0;
  for (; i < n && *slot; i++) slot = &(*slot)->Next;
  StrFreeList = *slot;
  for (; i < n; i++) {
    StrCell* c = TakeFreshStrCell();
    *slot = c;
    slot = &c->Next;
  }
  *slot = nullptr;
  StrRefs(first) = 1;
  return first;
}

bool StrBegin(StrCursor& out, StrCell** slot, int64_t n) {
  StrCell* s = NewStrCells(CellsFor(n));
  if (!s) return false;
  *slot = s;
  out.Slot = slot;
  out.Cell = s;
  out.Pos = s->Chars;
  out.Left = StrHeadChars;
  return true;
}

void StrEnd(StrCursor& out) {
  // The rest of a short last cell is NULs, as in any string the store builds.
  if (out.Left > 0) memset(out.Pos, 0, size_t(out.Left));
  out.Pos += out.Left;
  out.Left = 0;
}

StrCell* MakeStringBytes(const char* bytes, int64_t n) {
  StrCell* s = nullptr;
  StrCursor out;
  if (n <= 0 || !StrBegin(out, &s, n)) return nullptr;
  StrAppend(out, bytes, n);
  StrEnd(out);
  return s;
}

StrCell* MakeString(const char* s) { return MakeStringBytes(s, int64_t(strlen(s))); }

StrCell* CopyString(StrCell* p) {
  StrCell* copy = nullptr;
  StrCursor out;
  int64_t n = StrLength(p);
  if (n == 0 || !StrBegin(out, &copy, n)) return nullptr;
  StrAppendString(out, p);
  StrEnd(out);
  return copy;
}

StrCell* SpareCharString(unsigned char c) {
  if (!CharStrings[c]) return nullptr;
  StrCell* s = CharSpare[c];
  if (s && StrRefs(s) != 65535) {
    StrRefs(s)++;
    return s;
  }
  s = NewStrCell();
  if (!s) return nullptr;
  s->Chars[0] = char(c);
  s->Chars[1] = 0;
  CharSpare[c] = s;
  return s;
}

void FreeString(StrCell* p) {
  unsigned char first = static_cast<unsigned char>(p->Chars[0]);
  if (!p->Next && CharSpare[first] == p) CharSpare[first] = nullptr;
  StrCell* last = p;
  int64_t freed = 0;
  for (StrCell* c = p; c; c = c->Next) {
    c->Chars[0] = 0;
    last = c;
    freed++;
  }
  StrPool.InUse -= freed;
  StrRefs(p) = 1;
  last->Next = StrFreeList;
  StrFreeList = p;
}

int16_t StrCompare(StrCell* a, StrCell* b) {
  int width = StrHeadChars;
  for (;;) {
    if (!b) return a ? 1 : 0;
    if (!a) return -1;
    for (int i = 0; i < width; i++) {
      unsigned char x = a->Chars[i], y = b->Chars[i];
      if (x != y) return x < y ? -1 : 1;
      if (!x) break;
    }
    width = StrTailChars;
    a = a->Next;
    b = b->Next;
  }
}

void StrOpen(StrCursor& cur, StrCell** slot) {
  cur.Slot = slot;
  cur.Cell = *slot;
  if (!cur.Cell) {
    cur.Left = 0;
    cur.Pos = nullptr;
  } else {
    cur.Left = StrHeadChars;
    cur.Pos = cur.Cell->Chars;
  }
}

int StrRead(StrCursor& cur, char* buf, int n) {
  // Step over a used-up cell first, so that the end is seen at once.
  if (cur.Cell && cur.Left == 0 && cur.Cell->Next) StrStepCell(cur);
  if (!cur.Cell || cur.Left == 0 || *cur.Pos == 0) {
    buf[0] = 0;
    return 0;
  }
  int room = n - 1, got = 0;
  while (room > 0) {
    int k = cur.Left < room ? cur.Left : room;
    int i = 0;
    while (i < k && cur.Pos[i]) buf[got++] = cur.Pos[i++];
    cur.Pos += i;
    cur.Left -= i;
    room -= i;
    if (i < k) break;  // a NUL ends the string
    if (cur.Left == 0) {
      if (!cur.Cell->Next) break;
      StrStepCell(cur);
    }
  }
  buf[got] = 0;
  return 1;
}

bool StrPut(StrCursor& cur, char c) {
  if (c == 0) {
    // A full last cell needs no terminator; an empty string stays null.
    if (cur.Left > 0) {
      cur.Left--;
      *cur.Pos++ = 0;
    }
    return true;
  }
  return StrPutBytes(cur, &c, 1);
}

bool StrPutBytes(StrCursor& cur, const char* bytes, int64_t n) {
  while (n > 0) {
    if (cur.Left == 0 && !OpenCell(cur)) return false;
    // At most a cell's 12 bytes at a time: a plain loop beats a call.
    int64_t k = cur.Left < n ? cur.Left : n;
    for (int64_t i = 0; i < k; i++) *cur.Pos++ = *bytes++;
    cur.Left = int16_t(cur.Left - k);
    n -= k;
  }
  return true;
}

std::string StrText(StrCell* p) {
  std::string out;
  StrCursor cur;
  StrOpen(cur, &p);
  char buf[256];
  while (StrRead(cur, buf, sizeof buf)) out += buf;
  return out;
}

void InitStrings() {
  CharStrings[0] = nullptr;
  for (int c = 1; c < 256; c++) {
    StrCell* s = NewStrCell();
    CharStrings[c] = s;
    if (!s) break;  // reported once; the rest stay empty
    s->Chars[0] = char(c);
    s->Chars[1] = 0;
  }
}
