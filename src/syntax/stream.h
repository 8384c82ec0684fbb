// The input stream that every reader shares: one line of text with a cursor,
// fetching the next line by itself when the cursor runs off the end, and the
// scanning operations on top of it (blanks and comments, keywords).
#pragma once
#include <cstdint>
#include <cstdio>

struct Node;
struct StrCell;

struct InStream {
  char* Pos;
  char* End;
  int16_t Line;
  Node* Dir;
  StrCell* Name;
  FILE* File = nullptr;
  char Buf[256];
  // The last piece read stopped before the end of its physical line.
  bool MidLine = false;
};

constexpr int LineLimit = 255;  // bytes per read, terminator included

// Opening a stream again on the file it reads drops the rest of the
// physical line it stood in, however long.
void OpenStream(InStream& s, Node* dir, FILE* file);
void FillLine(InStream& s);
// Reads the file on to the end of the physical line whose piece is in the
// buffer, so that no later read sees its tail.
void DiscardLine(InStream& s);
void SkipBlanks(InStream& s);
int MatchWord(InStream& s, const char* w);

// The current character, after fetching a line when needed.
inline char CurChar(InStream& s) {
  FillLine(s);
  return *s.Pos;
}

// Where the command loop reads its commands: standard input, the line
// editor's stream, or a file or text of a batch run.
extern FILE* CommandInput;

// The physical line of CommandInput that the last piece read from it lies
// on, counted from 1 since SetCommandInput; pieces of one long line share it.
extern long CommandInputLine;
void SetCommandInput(FILE* file);

// True while the stream reads commands rather than a definition or import
// file.
bool ReadsConsole(const InStream& s);

inline bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
