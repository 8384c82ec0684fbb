#include "storage/strings.h"

#include <cstdio>
#include <cstring>

#include "interp/errors.h"
#include "storage/pool.h"

StrCell* CharStrings[256];

namespace {
StrCell* StrFreeList = nullptr;

CellPool StrPool{.CellBytes = sizeof(StrCell), .PageCells = StrPageCells};

// Moves a reading cursor to the start of the next cell.
void StepCell(StrCursor& cur) {
  cur.Cell = cur.Cell->Next;
  cur.Left = StrTailChars;
  cur.Pos = cur.Cell->Chars;
}

// The spare one-character strings handed out once CharStrings[c] is held
// 65535 times. The table holds no reference: FreeString clears an entry
// whose string goes.
StrCell* CharSpare[256];

// The end of a string under construction: its terminator, or the release
// of what was built when cells ran out.
StrCell* FinishString(StrCursor& out, StrCell* s, bool ok) {
  if (!ok) {
    DelSPtr(s);
    return nullptr;
  }
  StrPut(out, 0);
  return s;
}
}  // namespace

bool StrGrow(StrCursor& cur) {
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
    if (PoolFreeCells(StrPool) == 0 && !AllocStrPage()) {
      ErrorFlag = ErrStrCells;
      printf("NO MORE STRING CELLS LEFT\n");
      return nullptr;
    }
    if (StrPool.Bump == StrPool.End) NextFreshRegion(StrPool);
    c = reinterpret_cast<StrCell*>(StrPool.Bump);
    StrPool.Bump += sizeof(StrCell);
    c->Chars[0] = 0;
  }
  StrPool.InUse++;
  StrRefs(c) = 1;
  c->Next = nullptr;
  return c;
}

StrCell* MakeStringBytes(const char* bytes, int64_t n) {
  StrCell* s = nullptr;
  StrCursor out;
  StrOpen(out, &s);
  // Built first: s is filled in through the cursor.
  bool ok = StrPutBytes(out, bytes, n);
  return FinishString(out, s, ok);
}

StrCell* MakeString(const char* s) { return MakeStringBytes(s, int64_t(strlen(s))); }

StrCell* CopyString(StrCell* p) {
  StrCell* copy = nullptr;
  StrCursor out;
  StrOpen(out, &copy);
  bool ok = StrPutString(out, p);
  return FinishString(out, copy, ok);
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
  if (cur.Cell && cur.Left == 0 && cur.Cell->Next) StepCell(cur);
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
      StepCell(cur);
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
    if (cur.Left == 0 && !StrGrow(cur)) return false;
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
