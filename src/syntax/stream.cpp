#include "syntax/stream.h"

#include <cstring>

void OpenStream(InStream& s, Node* dir, FILE* file) {
  if (s.File == file) DiscardLine(s);
  s.MidLine = false;
  s.File = file;
  s.Dir = dir;
  s.Line = 0;
  s.Buf[0] = 0;
  s.Pos = s.End = s.Buf;
}

FILE* CommandInput = stdin;
long CommandInputLine = 0;

namespace {
// The next piece read from CommandInput begins a physical line.
bool CommandAtLineStart = true;
}  // namespace

void SetCommandInput(FILE* file) {
  CommandInput = file;
  CommandInputLine = 0;
  CommandAtLineStart = true;
}

bool ReadsConsole(const InStream& s) { return s.File == CommandInput; }

namespace {
// Reads one piece of a line into Buf: up to and including its line feed, at
// most LineLimit - 1 bytes. Returns the number of bytes read, 0 at the end.
int ReadPiece(InStream& s) {
  int n = 0, c = 0;
  while (n < LineLimit - 1 && (c = getc(s.File)) != EOF) {
    s.Buf[n++] = char(c);
    if (c == '\n') break;
  }
  s.Buf[n] = 0;
  s.MidLine = n == LineLimit - 1 && c != '\n';
  if (n > 0 && s.File == CommandInput) {
    if (CommandAtLineStart) CommandInputLine++;
    CommandAtLineStart = c == '\n';
  }
  return n;
}
}  // namespace

void DiscardLine(InStream& s) {
  if (!s.File || !s.MidLine) return;
  int c;
  while ((c = getc(s.File)) != EOF && c != '\n') {
  }
  s.MidLine = false;
  if (s.File == CommandInput) CommandAtLineStart = true;
}

void FillLine(InStream& s) {
  while (s.Pos >= s.End) {
    s.Pos = s.Buf;
    if (!s.File || ReadPiece(s) == 0) {
      s.Buf[0] = 0;
      s.End = s.Buf + 1;
      return;
    }
    s.Line++;
    // A NUL byte ends the text; an empty text makes it read the next piece.
    s.End = s.Buf + strlen(s.Buf);
  }
}

void SkipBlanks(InStream& s) {
  int depth = 0;
  for (;;) {
    FillLine(s);
    char c = *s.Pos;
    if (IsBlank(c)) {
      s.Pos++;
    } else if (c == 0) {
      return;
    } else if (c == '(' && s.Pos[1] == '*') {
      depth++;
      s.Pos += 2;
    } else if (depth > 0 && c == '*' && s.Pos[1] == ')') {
      depth--;
      s.Pos += 2;
    } else if (depth == 0) {
      return;
    } else {
      s.Pos++;
    }
  }
}

int MatchWord(InStream& s, const char* w) {
  FillLine(s);
  size_t n = strlen(w);
  if (size_t(s.End - s.Pos) < n || strncmp(s.Pos, w, n) != 0) return 0;
  if (n > 0 && IsLetter(w[n - 1]) && IsLetter(s.Pos[n])) return 0;
  if (n == 0 && s.Pos > s.Buf && IsLetter(s.Pos[-1]) && IsLetter(s.Pos[0])) return 0;
  s.Pos += n;
  return 1;
}
