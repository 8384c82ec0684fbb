// The commands depth, show and trace.
#include <algorithm>
#include <cstdio>

#include "defs/formprint.h"
#include "defs/parser.h"
#include "defs/paths.h"
#include "eval/apply.h"
#include "eval/compile.h"
#include "interp/commands.h"
#include "interp/console.h"
#include "interp/errors.h"
#include "storage/numconv.h"
#include "syntax/printer.h"
#include "syntax/reader.h"
#include "tree/node.h"

// The range test protects the cast to 16 bits, where 40000 would turn into -25536. A refused value
// leaves PrintDepth as it was.
void DepthCommand(InStream& s) {
  Val v;
  ReadObject(s, v);
  int32_t n;
  if (ToInteger(v, n) != 0 || n < 0 || n > 32767) {
    if (CommandReport()) printf("Error: depth must be integer in range 0..%d\n", 32767);
  } else {
    PrintDepth = int16_t(n);
  }
  RepTag(v, BOTTOM);
}

// Nothing is applied until the closing ";" has been seen, so a malformed command has no effect
// beyond its message. ApplyExpr leaves its result in object, which is then shown.
void ShowCommand(InStream& s) {
  Val object, function;
  SkipBlanks(s);
  ReadObject(s, object);
  SkipBlanks(s);
  if (*s.Pos != ':') {
    InputError(s, "colon expected");
  } else {
    s.Pos++;
    SkipBlanks(s);
    ParseExpr(s, function);
    SkipBlanks(s);
    if (*s.Pos != ';') {
      if (CommandReport()) printf("';' expected\n");
    } else {
      s.Pos++;
      ApplyExpr(object, function);
      EndAbandonedLines();
      // Never a value built while cells were running out.
      EndIfRanOut(object);
      // At a terminal an interrupt typed while the result is printed stops
      // the printing: there is nothing else left for it to stop.
      if (AtTerminal()) PrintStop = std::min(int16_t(InterruptCount + 1), PrintStopLate);
      ShowObject(&object, 0);
      // Set back at once, so that later printing is not cut short by a single interrupt.
      PrintStop = PrintStopLate;
    }
  }
  // Reached on the error paths too, so whatever was read before the fault is released.
  RepTag(object, BOTTOM);
  RepTag(function, BOTTOM);
}

void TraceCommand(InStream& s) {
  SkipBlanks(s);
  int on;
  if (MatchWord(s, "on")) {
    on = 1;
  } else if (MatchWord(s, "off")) {
    on = 0;
  } else {
    if (CommandReport()) printf("trace [on|off] f1 f2 f3 ... ;\n");
    return;
  }
  // Each name takes effect as soon as it is read: when a later one fails to parse, the earlier
  // ones keep their new setting.
  for (;;) {
    SkipBlanks(s);
    if (*s.Pos == ';') return;
    Val path;
    if (!ParsePath(s, path)) return;
    BindPath(path, NodeFunc);
    if (path.Tag == NODE) {
      Node* n = path.NodePtr;
      if (n->Type == NodeFunc) SetTrace(n, on);
    } else if (CommandReport()) {
      printf("Error: ");
      PrintExpr(&path, 1);
      printf(" not defined\n");
    }
    RepTag(path, BOTTOM);
    SkipBlanks(s);
    // The comma is optional: "f, g;" and "f g;" do the same.
    if (*s.Pos == ',') s.Pos++;
  }
}
