// Borrowed evaluation: a read-only node's value computed on an argument it
// does not own. A selector yields the element itself, tl the rest of the
// argument's own cells, a read-only primitive a number or a boolean; no
// reference is taken and nothing is copied, so the value lives as long as
// the argument. Where the walker would report (or meet bottom) the answer is
// "cannot", with nothing done: the caller then runs the node in full, which
// reports exactly as the walker. On well-formed data nothing is tried twice.
#include <cassert>

#include "eval/borrow.h"
#include "eval/code.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "prims/arith.h"
#include "prims/logic.h"
#include "prims/seq.h"

namespace {
struct PeekRow {
  PrimHandler Prim;
  PeekOp Op;
};
const PeekRow PeekTable[] = {
    {PrimId, PId},           {PrimTl, PTl},           {PrimLength, PLength},
    {PrimNull, PNull},       {PrimPair, PPair},       {PrimTypeTest, PType},
    {PrimFalse, PFalse},     {PrimNot, PNot},         {PrimOdd, POdd},
    {PrimIncrement, PIncr},  {PrimMinus, PMinus},     {PrimAllAny, PAllAny},
    {PrimSum, PSum},         {PrimPairArith, PArith}, {PrimCompare, PCompare},
    {PrimEqual, PEqual},     {PrimConnective, PConnective}, {PrimLonger, PLonger},
    {PrimMember, PMember},    {PrimApndl, PApndl},
};

}  // namespace

PeekOp PeekOf(PrimHandler prim) {
  for (const PeekRow& r : PeekTable)
    if (r.Prim == prim) return r.Op;
  return PNone;
}

bool PeekPairSlow(PeekOp op, int16_t param, const Val& a, const Val& b, Val& out) {
  switch (op) {
    case PArith: {
      int32_t n = 0;
      if (a.Tag == INT && b.Tag == INT && PairArithInt(a.Int, b.Int, param, n)) return SetInt(out, n);
      return PairArith(a, b, param, out);
    }
    case PCompare: {
      int order = 0;
      if (a.Tag == INT && b.Tag == INT) order = CompareInts(a.Int, b.Int);
      else if (!(AtomTags >> a.Tag & 1) || !(AtomTags >> b.Tag & 1) || CompareAtoms(a, b, order))
        return false;
      out.Tag = BOOLEAN;
      out.Bool = OutcomeBit(param, order);
      return true;
    }
    case PEqual: return SetBool(out, EqualObjects(a, b) ^ param);
    case PConnective:
      if (a.Tag != BOOLEAN || b.Tag != BOOLEAN) return false;
      return SetBool(out, param >> (2 * IsTrue(b) + IsTrue(a)) & 1);
    case PLonger: {
      if (a.Tag != LIST || b.Tag != LIST) return false;
      const ListCell* p = a.List;
      const ListCell* q = b.List;
      while (p && q) p = p->Next, q = q->Next;
      return SetBool(out, param ? q != nullptr : p != nullptr);
    }
    case PMember: {
      if (a.Tag != LIST) return false;
      bool found = false;
      for (const ListCell* c = a.List; c && !found; c = c->Next) found = EqualObjects(c->Val, b);
      return SetBool(out, found);
    }
    default: return false;
  }
}

__attribute__((noinline)) bool PeekPrim(CNode* c, const Val& x, Val& out) {
  if (c->Bits & UnboundBit) BindCall(c);
  return PeekOne(c->Peek, c->Param, x, out) && out.Tag != BOTTOM;
}

uint32_t NamesBound = 0;

namespace {
// The names met while binding is deferred, each once, with whether it is a
// binary node's op; Deferring is -1 when not deferring, past the end when
// the list is full.
struct DeferredName {
  CNode* Node;
  bool Op;
};
constexpr int MaxDeferred = 64;
DeferredName DeferredNames[MaxDeferred];
int Deferring = -1;

// True where c's binding is listed (or the list is full) rather than done.
bool Defers(CNode* c, bool op) {
  if (Deferring < 0) return false;
  if (c->Bits & DeferredBit) return true;
  if (Deferring < MaxDeferred) {
    DeferredNames[Deferring] = DeferredName{c, op};
    c->Bits |= DeferredBit;
  }
  Deferring++;
  return true;
}

// The names listed, each unmarked and bound or not; binding deferred no more.
void EndDeferring(bool bind) {
  int n = Deferring < MaxDeferred ? Deferring : MaxDeferred;
  Deferring = -1;
  for (int i = 0; i < n; i++) {
    CNode* c = DeferredNames[i].Node;
    c->Bits &= uint8_t(~DeferredBit);
    if (bind) DeferredNames[i].Op ? BindOp(c) : BindCall(c);
  }
}
}  // namespace

__attribute__((noinline)) void BindCall(CNode* c) {
  if (Defers(c, false)) return;
  NamesBound++;
  BindPath(*c->Src, NodeFunc);
  c->Bits &= uint8_t(~UnboundBit);
  c->Shape = ShapeOf(c);
}

__attribute__((noinline)) void BindOp(CNode* c) {
  if (Defers(c, true)) return;
  NamesBound++;
  BindPath(*NextExpr(c->Src), NodeFunc);
  c->Bits &= uint8_t(~UnboundBit);
  c->Shape = ShapeOf(c);
}

void DeferBinding() {
  assert(Deferring < 0 && "one try at a time");
  Deferring = 0;
}

bool BindDeferred() {
  if (Deferring > MaxDeferred) {
    EndDeferring(false);
    return false;
  }
  EndDeferring(true);
  return true;
}

void DropDeferred() { EndDeferring(false); }

namespace {
// An element the selector picks, or null.
const Val* Selected(const CNode* c, const Val& x) {
  if (x.Tag != LIST) return nullptr;
  int64_t k = c->Index;
  if (c->Bits & FromRightBit) k = int64_t(ListLength(x.List)) - k + 1;
  if (k <= 0) return nullptr;
  const ListCell* e = x.List;
  for (; e && k > 1; k--) e = e->Next;
  return e ? &e->Val : nullptr;
}

// A length compared with an integer: only as many cells are counted as the
// comparison needs (past k cells, every length compares with k as k + 1
// does). False when the node is no such comparison or x no sequence.
bool BoundedLength(CNode* c, const Val& x, Val& out) {
  if (c->Peek != PCompare || x.Tag != LIST) return false;
  for (int side = 0; side < 2; side++) {
    CNode* len = &c->Kids[side];
    CNode* other = &c->Kids[1 - side];
    if (len->K != KPrim || len->Peek != PLength || other->Shape != SConst || other->Const->Tag != INT) continue;
    if (len->Bits & UnboundBit) BindCall(len);
    int64_t k = other->Const->Int;
    int64_t limit = k < 0 ? 0 : k + 1;
    int32_t n = 0;
    for (const ListCell* p = x.List; p && n < limit; p = p->Next) n++;
    Val a, b;
    a.Tag = b.Tag = INT;
    a.Int = side == 0 ? n : int32_t(k);
    b.Int = side == 0 ? int32_t(k) : n;
    if (c->Bits & UnboundBit) BindOp(c);
    return PeekPair(c->Peek, c->Param, a, b, out);
  }
  return false;
}

// A read-only composition holding a construction, which is made up in
// cells on the stack for the steps after it; its value may not be that
// list or a part of it, which do not last.
__attribute__((noinline)) bool PeekStacked(CNode* c, const Val& x, Val& out) {
  alignas(ListCell) unsigned char room[StackCells * sizeof(ListCell)];  // each cell set before it is read
  ListCell* cells = reinterpret_cast<ListCell*>(room);
  Val in = x;
  for (int64_t i = 0; i < c->Index; i++) {
    CNode* k = &c->Kids[i];
    if (k->Bits & StackBit) {
      int64_t n = k->Index;
      for (int64_t j = 0; j < n; j++) {
        if (!Peek(&k->Kids[j], in, cells[j].Val)) return false;
        cells[j].Next = j + 1 < n ? &cells[j + 1] : nullptr;
        cells[j].Refs = 1;
      }
      out.Tag = LIST;
      out.List = n ? cells : nullptr;
    } else if (!Peek(k, in, out)) {
      return false;
    }
    in = out;
  }
  return c->Index > 0 && !(out.Tag == LIST && out.List >= cells && out.List < cells + StackCells);
}

}  // namespace

int PeekDepth = 0;

bool PeekCall(CNode* c, const Val& x, Val& out) {
  if (c->Bits & UnboundBit) BindCall(c);
  CompiledDef* d = c->Fn->Compiled;
  if (!d || d->Epoch != LoweringEpoch || !IsReadOnly(d->Root) || InterruptCount != 0) return false;
  if (d->Deep && PeekDepth > 0) return false;
  if (PeekDepth >= PeekDeepest || !RoomToPeek(PeekStackRoom)) {
    // Made again at its next application, its calls of itself run in full
    // (see LoweringRow).
    d->Deep = true;
    d->Epoch = 0;
    return false;
  }
  PeekDepth++;
  bool done = Peek(d->Root, x, out);
  PeekDepth--;
  return done;
}

// The primitives, and the forms, calls and selectors from the right: one
// frame a level, the recursion of borrowed evaluation.
bool PeekTree(CNode* c, const Val& x, Val& out) {
  if (x.Tag == BOTTOM) return false;
  if (c->K == KPrim) {
    if (c->Bits & UnboundBit) BindCall(c);
    return IsPair(x, AnyTag, AnyTag) && PeekPair(c->Peek, c->Param, x.List->Val, x.List->Next->Val, out);
  }
  StackProbe();
  switch (c->K) {
    case KUser: return PeekCall(c, x, out);
    case KSelect: {
      const Val* e = Selected(c, x);
      if (!e || e->Tag == BOTTOM) return false;
      out = *e;
      return true;
    }
    case KBinary: {
      if (BoundedLength(c, x, out)) return true;
      ValRoom ra, rb;
      Val &a = ra.V, &b = rb.V;
      if (!Peek(&c->Kids[0], x, a) || !Peek(&c->Kids[1], x, b)) return false;
      if (c->Bits & UnboundBit) BindOp(c);
      return PeekPair(c->Peek, c->Param, a, b, out);
    }
    case KCompose: {
      if (c->Bits & StackBit) return PeekStacked(c, x, out);
      Val in = x;
      for (int64_t i = 0; i < c->Index; i++) {
        if (!Peek(&c->Kids[i], in, out)) return false;
        in = out;
      }
      return c->Index > 0;
    }
    case KIf: {
      Val t;
      if (!Peek(&c->Kids[0], x, t) || t.Tag != BOOLEAN) return false;
      return Peek(&c->Kids[IsTrue(t) ? 1 : 2], x, out);
    }
    default: return false;
  }
}
