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
StrCell* CopySPtr(StrCell* p);
void DelSPtr(StrCell* p);
int32_t StrLength(StrCell* p);
int16_t StrCompare(StrCell* a, StrCell* b);
void StrOpen(StrCursor& cur, StrCell** slot);
int StrRead(StrCursor& cur, char* buf, int n);
// Adds a character (0 ends the string); false when string cells ran out.
bool StrPut(StrCursor& cur, char c);

// The number of characters in one cell of a string (head: the first cell):
// up to its capacity or a NUL.
int StrCellChars(const StrCell* c, bool head);

// The head cell's reference count.
uint16_t& StrRefs(StrCell* p);

// The characters of a string as text.
std::string StrText(StrCell* p);

// Append to a string under construction, a run of n bytes (none of them NUL)
// or every character of s, cell by cell; false when string cells ran out
// (ErrorFlag is then set).
bool StrPutBytes(StrCursor& out, const char* bytes, int64_t n);
bool StrPutString(StrCursor& out, StrCell* s);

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
