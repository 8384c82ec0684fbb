// Pipes: steps of a composition that pass a sequence along (eval/nodes.h),
// run element by element with no sequence built in between. A source hands
// out each element, borrowed: an element of the list itself, or, for trans
// of two rows, a pair made up on the stack from the rows' elements side by
// side. Each EACH step computes on it by borrowed evaluation; the INSERT end
// folds the results from the right with its pair primitive. Where any of
// this cannot be had (a shape the steps would report on, a step that is not
// read-only, a result that is part of the pair on the stack), nothing has
// been changed, and the steps run as written, writing their own lines.
#include <cstdlib>

#include "eval/borrow.h"
#include "prims/seq.h"

namespace {
// The elements a pipe takes in turn.
struct PipeSource {
  const ListCell* Rest;   // the list, or the first row
  const ListCell* Other;  // the second row, for trans
  bool Rows;
  ListCell First{};  // the pair made up for trans: <First.Val, Second.Val>
  ListCell Second{};

  // The next pair's two halves, for trans: no pair is made up.
  void NextHalves(const Val*& a, const Val*& b) {
    a = &Rest->Val;
    b = &Other->Val;
    Rest = Rest->Next;
    Other = Other->Next;
  }

  void Next(Val& v) {
    if (!Rows) {
      v = Rest->Val;
    } else {
      First.Val = Rest->Val;
      Second.Val = Other->Val;
      v.Tag = LIST;
      v.List = &First;
      Other = Other->Next;
    }
    Rest = Rest->Next;
  }
  // A value that is (part of) the pair on the stack, which does not last.
  bool OnStack(const Val& v) const { return Rows && v.Tag == LIST && (v.List == &First || v.List == &Second); }
};

// The source of x and the number of its elements, when x has the shape the
// source step takes and at least one element; 0 otherwise.
int32_t OpenPipe(const CNode* c, const Val& x, PipeSource& src) {
  bool rows = c->Kids[0].K == KPrim && c->Kids[0].Prim == PrimTrans;
  src.Rows = rows;
  src.First.Next = &src.Second;
  src.First.Refs = src.Second.Refs = 1;
  if (!rows) {
    if (x.Tag != LIST || !x.List) return 0;
    src.Rest = x.List;
    return ListLength(x.List);
  }
  if (!IsPair(x, SeqTag, SeqTag)) return 0;
  src.Rest = x.List->Val.List;
  src.Other = x.List->Next->Val.List;
  int32_t n = ListLength(src.Rest);
  return n > 0 && ListLength(src.Other) == n ? n : 0;
}

// The pipe's value into out (borrowed), or false.
bool Through(CNode* c, Val* vals, int32_t n, PipeSource& src, Val& out) {
  CNode* first = &c->Kids[src.Rows ? 1 : 0];
  CNode* end = &c->Kids[c->Index - 1];
  // A read-only pair primitive as the first step after trans takes each
  // pair's two halves as they stand in the rows.
  CNode* halves = first->Kids;
  bool pairOp = src.Rows && first != end && halves->K == KPrim && halves->Peek >= FirstPairPeek && IsReadOnly(halves);
  for (int32_t i = 0; i < n; i++) {
    Val v;
    CNode* k = first;
    if (pairOp) {
      const Val *a, *b;
      src.NextHalves(a, b);
      if (a->Tag == BOTTOM || b->Tag == BOTTOM || !PeekPair(halves->Peek, halves->Param, *a, *b, v)) return false;
      k++;
    } else {
      src.Next(v);
    }
    for (; k != end; k++) {
      Val r;
      if (!Peek(k->Kids, v, r)) return false;
      v = r;
    }
    if (src.OnStack(v)) return false;
    vals[i] = v;
  }
  CNode* op = end->Kids;
  if (op->K != KPrim || op->Peek < FirstPairPeek || !IsReadOnly(op)) return false;
  Val acc = vals[n - 1];
  for (int32_t i = n - 2; i >= 0; i--) {
    Val r;
    if (!PeekPair(op->Peek, op->Param, vals[i], acc, r)) return false;
    acc = r;
  }
  out = acc;
  return true;
}

bool HasKids(const CNode* c) {
  return c->K != KWalk && c->K != KPath && c->K != KUser && c->K != KPrim && c->K != KConst && c->K != KSelect;
}

// Whether a name below c is still to be bound: the steps run as written
// until none is, so that names are bound in the walker's order.
bool AnyUnbound(const CNode* c) {
  if (c->Bits & UnboundBit) return true;
  if (HasKids(c))
    for (int64_t i = 0; i < Count(c); i++)
      if (AnyUnbound(&c->Kids[i])) return true;
  return false;
}
}  // namespace

void RunSteps(CNode* c, Val& x) {
  for (int64_t i = 0; i < c->Index && x.Tag != BOTTOM; i++) RunStep(&c->Kids[i], x);
}

void RunPipe(CNode* c, Val& x) {
  if (c->Bits & UnboundBit) {
    RunSteps(c, x);
    bool unbound = false;
    for (int64_t i = 0; i < c->Index; i++) unbound = unbound || AnyUnbound(&c->Kids[i]);
    if (!unbound) c->Bits &= uint8_t(~UnboundBit);
    return;
  }
  PipeSource src;
  int32_t n = OpenPipe(c, x, src);
  if (n == 0) return RunSteps(c, x);
  Val small[64];
  Val* vals = n <= 64 ? small : static_cast<Val*>(std::malloc(sizeof(Val) * size_t(n)));
  Val r;
  bool done = vals && Through(c, vals, n, src, r);
  if (vals != small) std::free(vals);
  if (!done) return RunSteps(c, x);
  TakeBorrowed(x, r);
}
