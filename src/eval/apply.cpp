#include "eval/apply.h"

#include <cstdio>

#include "defs/files.h"
#include "defs/formprint.h"
#include "eval/compile.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "syntax/printer.h"
#include "tree/node.h"

uint16_t TraceFlag = 0;
int16_t ApplyDepth = 0;

namespace {
// After an interrupt, the lines of the applications it abandons: the first
// few are written, the rest only counted, so that a deep recursion ends at
// once instead of writing a line for every level on its way out.
constexpr int64_t LinesAfterInterrupt = 20;
int64_t AbandonedLines = 0;
}  // namespace

void TraceLine(Val& f, const Val& x, const char* label) {
  if (InterruptCount >= 2) return;
  if (InterruptCount == 1 && ++AbandonedLines > LinesAfterInterrupt) return;
  int n = ApplyDepth;
  for (; n >= 20; n -= 20) printf(".");
  for (; n > 0; n--) printf(" |");
  printf("%s", label);
  PrintObject(x);
  printf(" : ");
  PrintExpr(&f, PrintDepth);
  printf("\n");
}

void EndAbandonedLines() {
  int64_t more = AbandonedLines - LinesAfterInterrupt;
  AbandonedLines = 0;
  if (more > 0 && InterruptCount < 2) printf("... %lld more applications abandoned\n", (long long)more);
}

void EndIfRanOut(Val& x) {
  if (CellsRanOut()) RepTag(x, BOTTOM);
}

namespace {
void Fail(Val& x, const Val& f, const char* msg) {
  DefError(f, msg);
  RepTag(x, BOTTOM);
}

// A form application: F is a list whose head P names a form node.
void ApplyForm(Val& x, Val& f) {
  Val& p = f.List->Val;
  if (p.Tag == LIST) {
    BindPath(p, NodeFunc);
    if (p.Tag != NODE || !IsFunc(p.NodePtr)) return Fail(x, p, "not a definition");
  }
  if (p.Tag != NODE) {
    InternalError("Apply: illegal P->Val.Tag value");
    return;
  }
  if (TraceFlag) TraceLine(f, x, "ENTER> ");
  ApplyDepth++;
  Node* head = p.NodePtr;
  if (!head) {
    InternalError("Apply: empty NodePtr");
  } else if (head->Def.Tag != CODE) {
    Fail(x, p, "No compiled def for form");
  } else if (FormHandler form = HandlerOf(head->Def.Code).Form) {
    form(x, f.List->Next);
  } else {
    Fail(x, p, "primitive used as a form");
  }
  ApplyDepth--;
  EndIfRanOut(x);
  if (TraceFlag || x.Tag == BOTTOM) TraceLine(f, x, "EXIT>  ");
}

// A named function: F is a NODE value.
void ApplyNamed(Val& x, Val& f) {
  Node* n = f.NodePtr;
  if (!IsFunc(n)) return Fail(x, f, "not a definition");
  CurrentFn = n;
  uint16_t saved = TraceFlag;
  TraceFlag = n->Flags & TraceBit;
  if (saved || TraceFlag) TraceLine(f, x, "ENTER> ");
  ApplyDepth++;
  if (n->Def.Tag == CODE) {
    if (PrimHandler prim = HandlerOf(n->Def.Code).Prim) prim(x, n->Def.Code.Param);
    else Fail(x, f, "form used as a function");
  } else {
    if (n->Def.Tag == BOTTOM) LoadDef(f);
    if (n->Def.Tag != BOTTOM) RunUserDef(ApplyDef, n, x);
    // A file that could not be read for lack of cells says nothing about
    // its definition.
    else if (!CellsRanOut()) Fail(x, f, "no source definition");
  }
  ApplyDepth--;
  EndIfRanOut(x);
  if (saved || TraceFlag || x.Tag == BOTTOM) TraceLine(f, x, "EXIT>  ");
  TraceFlag = saved;
}
}  // namespace

void Apply(Val& x, Val& f) {
  if (EvalStopped()) {
    RepTag(x, BOTTOM);
    return;
  }
  StackProbe();
  if (f.Tag == NODE) return ApplyNamed(x, f);
  if (f.Tag != LIST) return Fail(x, f, "Invalid function/form definition");
  if (!f.List) {
    InternalError("Apply: empty list");
    return;
  }
  if (f.List->Val.Tag == STRING) {
    BindPath(f, NodeFunc);
    if (f.Tag == NODE && IsFunc(f.NodePtr)) return ApplyNamed(x, f);
    return Fail(x, f, "not a definition");
  }
  ApplyForm(x, f);
}
