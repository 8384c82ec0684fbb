// The string store: strings and atoms as chains of small fixed-size cells
// from a pool of their own, shared by reference counting and never changed
// once built, with cursors for reading and for building them, and the table
// of one-character strings made at start-up (with the spares that are
// shared in their place once a count is at its limit).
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

// A new reference on the one-character string of c (null for 0). Past the
// count limit of CharStrings[c] the references go to a spare string of the
// same character, shared in its turn, so that no holder needs a copy of
// its own; the spare is forgotten when its last holder lets go.
inline StrCell* CopyCharString(unsigned char c);

// The slow paths of the inline reference operations: a string whose count
// fell to 0 goes back to the free list; a one-character string past the
// limit comes from the spares.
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

inline int32_t StrLength(StrCell* p) {
  int32_t n = 0;
  for (bool head = true; p; p = p->Next, head = false) n += StrCellChars(p, head);
  return n;
}

// Links a new, zeroed cell at the end of a string under construction and
// puts the cursor at its start; false when string cells ran out.
bool StrGrow(StrCursor& cur);

// Appends every character of s to a string under construction, byte by byte
// (most strings appended are a few characters long, one after explode),
// taking cells as they fill; false when string cells ran out (ErrorFlag is
// then set).
inline bool StrPutString(StrCursor& out, StrCell* s) {
  for (int cap = StrHeadChars; s; s = s->Next, cap = StrTailChars) {
    for (int i = 0; i < cap && s->Chars[i]; i++) {
      if (out.Left == 0 && !StrGrow(out)) return false;
      *out.Pos++ = s->Chars[i];
      out.Left--;
    }
  }
  return true;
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
