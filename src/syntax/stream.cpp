#include "syntax/stream.h"

#include <cstring>

void OpenStream(InStream& s, Node* dir, FILE* file) {
  s.File = file;
  s.Dir = dir;
  s.Line = 0;
  s.Buf[0] = 0;
  s.Pos = s.End = s.Buf;
}

FILE* CommandInput = stdin;

bool ReadsConsole(const InStream& s) { return s.File == CommandInput; }

void FillLine(InStream& s) {
  while (s.Pos >= s.End) {
    s.Pos = s.Buf;
    if (!s.File || !fgets(s.Buf, LineLimit, s.File)) {
      s.Buf[0] = 0;
      s.End = s.Buf + 1;
      return;
    }
    s.Line++;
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
