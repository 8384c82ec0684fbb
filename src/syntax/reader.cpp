/*
 * Turns input text into values, working forward through the stream's Pos. ReadObject chooses by
 * the first character: a parenthesis goes to ParseExpr, '<' to ReadSequence, which calls
 * ReadObject for each element, and the rest to ReadToken. An unquoted token is then tried as ?, t
 * or f and as a number before it is left a string.
 */
#include "syntax/reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "defs/parser.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "storage/numconv.h"

const char ObjectDelims[] = " ,<>|[]();:\t\n";

StrCell* ReadToken(InStream& s, Val& v, const char* set) {
  StrCell* str = nullptr;
  StrCursor cur;
  StrOpen(cur, &str);
  for (;;) {
    FillLine(s);
    char c = *s.Pos++;
    if (c == 0 || (!IsLetter(c) && !IsDigit(c) && strchr(set, c))) {
      StrPut(cur, 0);
      break;
    }
    StrPut(cur, c);
    if (ErrorFlag) {
      DelSPtr(str);
      s.Pos--;
      return nullptr;
    }
  }
  // Back onto the delimiter or NUL, which the caller has still to see.
  s.Pos--;
  RepTag(v, STRING);
  v.String = str;
  return str;
}

int ReadSequence(InStream& s, Val& v) {
  StackProbe();
  ListCell* list = nullptr;
  ListCell** tail = &list;
  s.Pos++;
  SkipBlanks(s);
  while (*s.Pos != '>') {
    if (*s.Pos == 0) {
      InputError(s, "unfinished sequence");
      DelLPtr(list);
      return 0;
    }
    // The new cell is linked in before its element is read, so releasing list on failure frees the
    // partly read element too.
    NewCells(tail, 1);
    if (ErrorFlag) {
      DelLPtr(list);
      return 0;
    }
    if (!ReadObject(s, (*tail)->Val)) {
      DelLPtr(list);
      return 0;
    }
    tail = &(*tail)->Next;
    SkipBlanks(s);
    // The comma is optional: <1 2> and <1,2> read alike, and <1,> has one element.
    if (*s.Pos == ',') {
      s.Pos++;
      SkipBlanks(s);
    }
  }
  s.Pos++;
  RepTag(v, LIST);
  v.List = list;
  return 1;
}

int ReadObject(InStream& s, Val& v) {
  SkipBlanks(s);
  char c = *s.Pos;
  if (c == '(') {
    s.Pos++;
    SkipBlanks(s);
    ParseExpr(s, v);
    if (MatchWord(s, ")")) return 1;
    InputError(s, "')' expected");
    return 0;
  }
  if (c == '<') return ReadSequence(s, v);
  if (c == '"' || c == '\'') {
    char quote[2] = {c, 0};
    s.Pos++;
    ReadToken(s, v, quote);
    // A null result is no error here, since "" is a valid empty string; only ErrorFlag tells of
    // failure.
    if (ErrorFlag) return 0;
    if (CurChar(s) != 0) s.Pos++;
    return 1;
  }
  StrCell* tok = ReadToken(s, v, ObjectDelims);
  if (ErrorFlag) return 0;
  if (!tok) {
    InputError(s, "object expected");
    return 0;
  }
  // Only unquoted tokens get here, so a quoted "t" stays a string. The token belongs to v, and
  // replacing v's value releases it, so tok must not be used after that.
  if (!tok->Next && tok->Chars[1] == 0) {
    switch (tok->Chars[0]) {
      case '?': RepTag(v, BOTTOM); return 1;
      case 't': MakeBool(v, 1); return 1;
      case 'f': MakeBool(v, 0); return 1;
      default: break;
    }
  }
  if (StrToNumber(v)) {
    int32_t n;
    if (ToInteger(v, n) == 0) MakeInt(v, n);
  }
  return 1;
}

namespace {
// The number grammar: an optional sign; digits with an optional point, at
// least one digit on either side; optionally e or E, an optional sign and
// zero or more digits. Nothing may follow.
bool IsNumberText(const char* p) {
  if (*p == '+' || *p == '-') p++;
  int digits = 0;
  while (IsDigit(*p)) p++, digits++;
  if (*p == '.') {
    p++;
    while (IsDigit(*p)) p++, digits++;
  }
  // This rejects "." and "e5", which stay strings, while "-.5" passes with one digit.
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    p++;
    if (*p == '+' || *p == '-') p++;
    while (IsDigit(*p)) p++;
  }
  return *p == 0;
}

// The value of a number text; an exponent without digits counts as 0.
double NumberValue(char* text) {
  char* e = strpbrk(text, "eE");
  // Cuts "2e+" down to "2" and leaves "2e+3" whole. e[2] is looked at only after a sign, so the
  // test never reads past the terminator.
  if (e && !IsDigit(e[1]) && !((e[1] == '+' || e[1] == '-') && IsDigit(e[2]))) *e = 0;
  return strtod(text, nullptr);
}
}  // namespace

int StrToNumber(Val& v) {
  char buf[80];
  StrCursor cur;
  StrOpen(cur, &v.String);
  if (!StrRead(cur, buf, sizeof buf) || !IsNumberText(buf)) return 0;
  double x = NumberValue(buf);
  MakeFloat(v, x);
  return 1;
}
