/*
 * Runs each functional form by walking its parameter list: a handler puts its result in x, and
 * reports a bad argument through FormError. Bottom ends the composing and looping forms early, and
 * ErrorFlag is tested right after cells are asked for, before they are used. Filter, if and while
 * share one three-way predicate test, which works on a copy so that x survives it. InitForms must
 * run first, as it sets the node globals that the error reports pass on.
 */
#include "eval/forms.h"

#include <cstdio>

#include "eval/apply.h"
#include "interp/errors.h"
#include "prims/logic.h"
#include "prims/seq.h"
#include "syntax/printer.h"
#include "tree/forms.h"
#include "tree/node.h"

namespace {
// The parser never builds a form with the wrong number of parameters, but
// objects given to apply can; such a form reports and leaves x alone.
bool CheckFuns(ListCell* funs, int32_t want, const char* msg) {
  if (ListLength(funs) == want) return true;
  InternalError(msg);
  return false;
}

// Applies the predicate to a copy of v: 1 for true, 0 for false, -1 after
// the report of a result that is no boolean.
int TestPredicate(const Val& v, Val& pred, Node* form, ListCell* funs) {
  // The report is made on the copy t, so v stays as it was and the caller must turn its own x to
  // bottom on -1. A predicate that yields bottom ends here too, since bottom is no boolean.
  Val t;
  CopyObject(t, v);
  Apply(t, pred);
  if (t.Tag != BOOLEAN) {
    FormError(t, "non-boolean predicate", form, funs);
    return -1;
  }
  return IsTrue(t);
}
}  // namespace

void FF_C(Val& x, ListCell* funs) {
  if (ListLength(funs) > 1) return InternalError("FF_C: length (Funs) > 1)");
  if (!funs) return FormError(x, "(constant bottom)", ConstantNode, funs);
  RepObject(x, funs->Val);
}

// Parameters apply first to last, each to the result of the one before. An empty composition
// leaves x as it is.
void FF_Compose(Val& x, ListCell* funs) {
  for (ListCell* f = funs; f && x.Tag != BOTTOM; f = f->Next) Apply(x, f->Val);
}

void FF_Construct(Val& x, ListCell* funs) {
  ListCell* results = MakeList(x, ListLength(funs));
  if (ErrorFlag) return DelLPtr(results);
  RepTag(x, LIST);
  x.List = results;
  for (ListCell *e = results, *f = funs; e; e = e->Next, f = f->Next) {
    Apply(e->Val, f->Val);
    // Tested before bottom: after an error x stays a list in which the elements not reached still
    // hold the argument. The compiled construction reproduces this state.
    if (ErrorFlag) return;
    if (e->Val.Tag == BOTTOM) return RepTag(x, BOTTOM);
  }
}

void FF_Each(Val& x, ListCell* funs) {
  if (!CheckFuns(funs, 1, "FF_Each: Funs not a singleton")) return;
  if (x.Tag != LIST) return FormError(x, ArgMessages[MsgNotSequence], EachNode, funs);
  // The loop overwrites elements in place, so x first needs list cells no other value shares.
  UnshareSpine(&x.List);
  if (ErrorFlag) return RepTag(x, BOTTOM);
  for (ListCell* e = x.List; e; e = e->Next) {
    Apply(e->Val, funs->Val);
    if (e->Val.Tag == BOTTOM) return RepTag(x, BOTTOM);
  }
}

void FF_Filter(Val& x, ListCell* funs) {
  if (!CheckFuns(funs, 1, "FF_Filter: Funs not a singleton")) return;
  if (x.Tag != LIST) return FormError(x, ArgMessages[MsgNotSequence], FilterNode, funs);
  ListCell* kept = nullptr;
  // tail is the link the next kept cell goes into, which keeps the order without walking kept
  // again. x's own cells are only read until the end, so they may be shared.
  ListCell** tail = &kept;
  for (ListCell* e = x.List; e; e = e->Next) {
    int keep = TestPredicate(e->Val, funs->Val, FilterNode, funs);
    if (keep < 0) {
      RepTag(x, BOTTOM);
      DelLPtr(kept);
      return;
    }
    if (keep) {
      NewCells(tail, 1);
      if (ErrorFlag) {
        DelLPtr(kept);
        return RepTag(x, BOTTOM);
      }
      CopyObject((*tail)->Val, e->Val);
      tail = &(*tail)->Next;
    }
  }
  DelLPtr(x.List);
  x.List = kept;
}

// Folds from the right: <1,2,3> is reversed to <3,2,1>, x becomes 3 and rest <2,1>; the steps then
// see <2,3> and <1,r>, r being the first step's result. With one element, step is never called and
// x becomes that element.
void RInsertSteps(Val& x, ListCell* funs, FormStep step, void* fn) {
  if (x.Tag != LIST) return FormError(x, ArgMessages[MsgNotSequence], InsertrNode, funs);
  if (!x.List) return FormError(x, ArgMessages[MsgEmptySequence], InsertrNode, funs);
  PrimReverse(x, -1);
  if (ErrorFlag || x.Tag != LIST) return RepTag(x, BOTTOM);
  // x now holds the last element, rest the others, last first.
  ListCell* rest = CopyLPtr(x.List->Next);
  // rest took its own hold on the other cells above, because this replaces the list they hang
  // from.
  RepObject(x, x.List->Val);
  while (rest) {
    NewCells(&rest->Next, 1);
    if (ErrorFlag) {
      DelLPtr(rest);
      return RepTag(x, BOTTOM);
    }
    ListCell* pair = rest->Next;
    RepObject(pair->Val, x);
    RepTag(x, LIST);
    x.List = nullptr;
    // The links rotate: x gets the cell at rest followed by pair, rest moves on to what followed
    // pair, and pair ends in the null just put in x.List. Only one new cell is taken per step.
    Rot3(&x.List, &rest, &pair->Next);
    step(x, fn);
    if (x.Tag == BOTTOM) {
      DelLPtr(rest);
      return;
    }
  }
}

namespace {
// fn must be the address of a Val, as FF_RInsert passes it; the cast checks nothing.
void ApplyStep(Val& v, void* fn) { Apply(v, *static_cast<Val*>(fn)); }
}  // namespace

void FF_RInsert(Val& x, ListCell* funs) {
  if (!CheckFuns(funs, 1, "FF_RInsert: Funs not a singleton")) return;
  RInsertSteps(x, funs, ApplyStep, &funs->Val);
}

void FF_If(Val& x, ListCell* funs) {
  if (!CheckFuns(funs, 3, "FF_If: Funs not a triple")) return;
  int test = TestPredicate(x, funs->Val, IfNode, funs);
  if (test < 0) return RepTag(x, BOTTOM);
  Apply(x, test ? funs->Next->Val : funs->Next->Next->Val);
}

void FF_While(Val& x, ListCell* funs) {
  if (!CheckFuns(funs, 2, "FF_While: Funs not a pair.")) return;
  // Bottom, whether given or left by the body, ends the loop before the predicate sees it.
  while (x.Tag != BOTTOM) {
    int test = TestPredicate(x, funs->Val, WhileNode, funs);
    if (test < 0) return RepTag(x, BOTTOM);
    if (!test) break;
    Apply(x, funs->Next->Val);
  }
}

void FF_Out(Val& x, ListCell* funs) {
  if (!CheckFuns(funs, 1, "FF_Out: Funs not a singleton")) return;
  PrintObject(funs->Val);
  printf(": ");
  PrintObject(x);
  printf("\n");
}

void FF_Fetch(Val& x, ListCell* funs) {
  if (!CheckFuns(funs, 1, "FF_Fetch: Funs not a singleton")) return;
  if (x.Tag != LIST) return FormError(x, ArgMessages[MsgNotSequence], FetchNode, funs);
  ListCell* found = nullptr;
  for (ListCell* e = x.List; e; e = e->Next) {
    if (!IsPair(e->Val, AnyTag, AnyTag)) return FormError(x, "element not a pair", FetchNode, funs);
    // The first match wins, yet the walk goes on so that a later element that is no pair is still
    // reported: key a in <<a,1>,<b,2>,<a,3>> gives 1.
    if (!found && EqualObjects(e->Val.List->Val, funs->Val)) found = e;
  }
  if (!found) return FormError(x, "key not found", FetchNode, funs);
  RepObject(x, found->Val.List->Next->Val);
}

namespace {
void FF_Select(Val& x, ListCell* funs, bool fromRight, Node* form) {
  if (!CheckFuns(funs, 1, "FF_Select: Funs not a singleton")) return;
  if (funs->Val.Tag != INT) return InternalError("FF_Select: parameter not integer");
  if (x.Tag != LIST) return FormError(x, ArgMessages[MsgNotSequence], form, funs);
  int64_t k = funs->Val.Int;
  // Turns a place from the right into one from the left: with 5 elements, 2 becomes 4. 6 becomes
  // 0, off the left end, and 0 becomes 6, off the right end.
  if (fromRight) k = int64_t(ListLength(x.List)) - k + 1;
  if (k <= 0) return FormError(x, "index off left end", form, funs);
  ListCell* e = x.List;
  for (; e && k > 1; k--) e = e->Next;
  if (!e) return FormError(x, "index off right end", form, funs);
  RepObject(x, e->Val);
}
}  // namespace

void FF_SelectL(Val& x, ListCell* funs) { FF_Select(x, funs, false, SelectlNode); }
void FF_SelectR(Val& x, ListCell* funs) { FF_Select(x, funs, true, SelectrNode); }

namespace {
// The forms in their registration order, each with the global that keeps
// its node for the parser and the form printer.
struct FormRow {
  const char* Name;
  FormHandler Fn;
  Node** Global;
};
const FormRow FormTable[] = {
    {"constant", FF_C, &ConstantNode},        {"compose", FF_Compose, &ComposeNode},
    {"construct", FF_Construct, &ConstructNode}, {"each", FF_Each, &EachNode},
    {"fetch", FF_Fetch, &FetchNode},          {"filter", FF_Filter, &FilterNode},
    {"if", FF_If, &IfNode},                   {"out", FF_Out, &OutFormNode},
    {"insertr", FF_RInsert, &InsertrNode},    {"selectl", FF_SelectL, &SelectlNode},
    {"selectr", FF_SelectR, &SelectrNode},    {"while", FF_While, &WhileNode},
};
}  // namespace

void InitForms() {
  for (const FormRow& row : FormTable) *row.Global = RegisterBuiltin(row.Fn, row.Name, SysDir, -1);
}
