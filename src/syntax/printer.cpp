/*
 * Writes values to standard output, on one line or laid out over several. PrintObject and
 * PrintList call each other to write nested sequences on one line, with QuoteFor choosing the
 * quotes around strings. ShowObject gives a sequence that fits by ObjectWidth's estimate to
 * PrintList; in a wider one each element starts its own line, three columns deeper, where the same
 * choice is made again.
 */
#include "syntax/printer.h"

#include <cstdio>

#include "defs/formprint.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "syntax/stream.h"

constexpr int16_t LineWidth = 80;

int16_t PrintStop = PrintStopLate;

void PrintStr(StrCell* s) {
  StrCursor cur;
  StrOpen(cur, &s);
  char buf[256];
  while (StrRead(cur, buf, sizeof buf)) printf("%s", buf);
}

// Returns 0 for a string of letters that can stand bare, and PrintObject then writes no quotes. A
// null string is the empty one, which only quotes make visible.
char QuoteFor(StrCell* s) {
  if (!s) return '"';
  bool letters = true, single = false, dbl = false;
  int32_t len = 0;
  char first = 0, buf[256];
  StrCursor cur;
  StrOpen(cur, &s);
  while (StrRead(cur, buf, sizeof buf)) {
    if (!len) first = buf[0];
    for (char* p = buf; *p; p++, len++) {
      letters = letters && IsLetter(*p);
      single = single || *p == '\'';
      dbl = dbl || *p == '"';
    }
  }
  // a lone t, f or ? would read back as a boolean or bottom
  if (len == 1 && (first == 't' || first == 'f' || first == '?')) return '"';
  if (letters) return 0;
  if (single) return '"';
  if (dbl) return '\'';
  return '"';
}

void PrintList(ListCell* p) {
  printf("<");
  for (ListCell* c = p; c; c = c->Next) {
    if (c != p) printf(",");
    PrintObject(&c->Val);
  }
  printf(">");
}

void PrintObject(const Val* v) {
  if (InterruptCount >= PrintStop) return;
  if (!v) {
    printf("(NULL)");
    return;
  }
  StackProbe();
  switch (v->Tag) {
    case BOTTOM: printf("?"); break;
    case BOOLEAN:
      if (v->Bool == 0) printf("f");
      else if (v->Bool == 1) printf("t");
      else printf("(BOOLEAN %d)", v->Bool);
      break;
    case INT: printf("%ld", long(v->Int)); break;
    case FLOAT: printf("%g", v->Float); break;
    case LIST: PrintList(v->List); break;
    case STRING: {
      char q = QuoteFor(v->String);
      if (q) printf("%c", q);
      PrintStr(v->String);
      if (q) printf("%c", q);
      break;
    }
    case NODE: OutNode(v->NodePtr); break;
    default: printf("(tag = %d)", v->Tag); break;
  }
}

namespace {
int64_t WidthSteps = 0;
}  // namespace

int64_t ObjectWidthSteps() { return WidthSteps; }

int16_t ObjectWidth(const Val* v, int16_t limit) {
  WidthSteps++;
  if (!v) return 6;
  switch (v->Tag) {
    case BOTTOM:
    case BOOLEAN: return 1;
    case INT:
    case FLOAT: return 8;
    case STRING: {
      int32_t w = StrLength(v->String) + 2;
      // Clamped so that the narrowing cast cannot turn a very long string into a negative width.
      return int16_t(w > 32767 ? 32767 : w);
    }
    case LIST: {
      StackProbe();
      // Two brackets, then each element plus one for a separator: <1,2> counts 2 + 9 + 9 = 20,
      // though it prints in 5 columns.
      int32_t w = 2;
      for (ListCell* c = v->List; c; c = c->Next) {
        if (w > limit) return int16_t(w);
        // The element only matters up to the room left: past it, this total
        // passes the limit whatever the rest of the element holds.
        w += ObjectWidth(&c->Val, int16_t(limit - w - 1)) + 1;
      }
      return int16_t(w > 32767 ? 32767 : w);
    }
    default: return 0;
  }
}

void Indent(int16_t n) {
  // A tab counts as eight columns: n = 11 gives one tab and three spaces.
  for (; n >= 8; n -= 8) printf("\t");
  for (; n > 0; n--) printf(" ");
}

void ShowObject(const Val* v, int16_t n) {
  if (InterruptCount >= PrintStop) return;
  Indent(n);
  if (!v) {
    printf("(null)\n");
    return;
  }
  if (v->Tag != LIST) {
    PrintObject(v);
    printf("\n");
    return;
  }
  // Eight numbers measure 74, so they stay on one line at indent 6 but are broken up at indent 9,
  // where the sum is 83.
  if (ObjectWidth(v, LineWidth) + n <= LineWidth) {
    PrintList(v->List);
    printf("\n");
    return;
  }
  StackProbe();
  printf("<\n");
  for (ListCell* c = v->List; c; c = c->Next) ShowObject(&c->Val, int16_t(n + 3));
  Indent(n);
  printf(">\n");
}
