// The string store: strings and atoms as chains of small fixed-size cells
// from a pool of their own, shared by reference counting and never changed
// once built, with cursors for reading and for building them, and the table
// of one-character strings made at start-up.
#pragma once
#include <cstdint>
#include <string>

struct StrCell {
  StrCell* Next;
  char Chars[12];  // head cell: 10 characters, then the 16-bit count
};

constexpr int StrHeadChars = 10;
constexpr int StrTailChars = 12;
constexpr int StrPageCells = 256;

struct StrCursor {
  int16_t Left;
  char* Pos;
  StrCell** Slot;
  StrCell* Cell;
};

extern StrCell* CharStrings[256];

void InitStrings();
StrCell* AllocStrPage();
StrCell* NewStrCell();
StrCell* MakeString(const char* s);
StrCell* CopyString(StrCell* p);
inline StrCell* CopySPtr(StrCell* p);
inline void DelSPtr(StrCell* p);
inline int32_t StrLength(StrCell* p);
int16_t StrCompare(StrCell* a, StrCell* b);
void StrOpen(StrCursor& cur, StrCell** slot);
int StrRead(StrCursor& cur, char* buf, int n);
// Adds a character (0 ends the string); false when string cells ran out.
bool StrPut(StrCursor& cur, char c);

// The number of characters in one cell of a string (head: the first cell):
// up to its capacity or a NUL. Only the last cell can be short.
inline int StrCellChars(const StrCell* c, bool head) {
  int cap = head ? StrHeadChars : StrTailChars;
  if (c->Next) return cap;
  int n = 0;
  while (n < cap && c->Chars[n]) n++;
  return n;
}

// The head cell's reference count.
inline uint16_t& StrRefs(StrCell* p) { return *reinterpret_cast<uint16_t*>(p->Chars + StrHeadChars); }

// The characters of a string as text.
std::string StrText(StrCell* p);

// Appends to a string under construction a run of n bytes (none of them
// NUL), cell by cell; false when string cells ran out (ErrorFlag is then set).
bool StrPutBytes(StrCursor& out, const char* bytes, int64_t n);

// A string of bytes[0..n) (none of them NUL), made in one step; null for
// n = 0 or when string cells ran out (ErrorFlag is then set).
StrCell* MakeStringBytes(const char* bytes, int64_t n);

// Building a string whose length is known beforehand: StrBegin takes every
// cell that n characters need (n > 0) and puts the cursor at the start;
// StrAppend and StrAppendString then write at most n characters in all,
// and StrEnd ends the last cell. StrBegin is false, with nothing taken and
// ErrorFlag set, when string cells ran out.
bool StrBegin(StrCursor& out, StrCell** slot, int64_t n);
inline void StrAppend(StrCursor& out, const char* bytes, int64_t n);
inline void StrAppendString(StrCursor& out, StrCell* s);
void StrEnd(StrCursor& out);

// n cells linked in a chain, the head's count 1; null when string cells ran
// out (ErrorFlag is then set).
StrCell* NewStrCells(int64_t n);

// A new reference on the one-character string of c (null for 0). Past the
// count limit of CharStrings[c] the references go to a spare string of the
// same character, shared in its turn, so that no holder needs a copy of
// its own; the spare is forgotten when its last holder lets go.
inline StrCell* CopyCharString(unsigned char c);

// The end of a string whose count fell to 0: its cells go back to the
// free list.
void FreeString(StrCell* p);
StrCell* SpareCharString(unsigned char c);

inline StrCell* CopySPtr(StrCell* p) {
  if (!p) return nullptr;
  uint16_t& refs = StrRefs(p);
  if (refs != 65535) {
    refs++;
    return p;
  }
  return CopyString(p);
}

inline void DelSPtr(StrCell* p) {
  if (p && --StrRefs(p) == 0) FreeString(p);
}

inline StrCell* CopyCharString(unsigned char c) {
  StrCell* s = CharStrings[c];
  if (s && StrRefs(s) != 65535) {
    StrRefs(s)++;
    return s;
  }
  return SpareCharString(c);
}

// Moves a cursor to the start of the next cell.
inline void StrStepCell(StrCursor& cur) {
  cur.Cell = cur.Cell->Next;
  cur.Left = StrTailChars;
  cur.Pos = cur.Cell->Chars;
}

inline int32_t StrLength(StrCell* p) {
  int32_t n = 0;
  for (bool head = true; p; p = p->Next, head = false) n += StrCellChars(p, head);
  return n;
}

inline void StrAppend(StrCursor& out, const char* bytes, int64_t n) {
  while (n > 0) {
    if (out.Left == 0) StrStepCell(out);
    int64_t k = out.Left < n ? out.Left : n;
    for (int64_t i = 0; i < k; i++) *out.Pos++ = *bytes++;
    out.Left = int16_t(out.Left - k);
    n -= k;
  }
}

// Byte by byte: most strings appended are a few characters long, one
// character after explode.
inline void StrAppendString(StrCursor& out, StrCell* s) {
  for (int cap = StrHeadChars; s; s = s->Next, cap = StrTailChars) {
    for (int i = 0; i < cap && s->Chars[i]; i++) {
      if (out.Left == 0) StrStepCell(out);
      *out.Pos++ = s->Chars[i];
      out.Left--;
    }
  }
}

struct CellPool;

// Counts for tests: free cells ready to be handed out (on the free list or
// fresh), and cells handed out and not yet released.
int64_t StrFreeListCount();
int64_t StrPagesMade();
int64_t StrCellsInUse();
const CellPool& StrPoolState();

// Gives the wholly free chunks of the string pool back to the system when
// most of it is free (see ReturnFreeMemory); the chunks given back.
int64_t ReturnFreeStrChunks();
