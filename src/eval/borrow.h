// Borrowed evaluation, the inline part: a node's value had from an
// argument it does not own, by the node's shape (eval/nodes.h), with the
// integer cases of the pair primitives on the spot. The rest is in
// eval/borrow.cpp.
#pragma once
#include "eval/code.h"
#include "eval/nodes.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "prims/arith.h"
#include "prims/logic.h"

#define KEL_INLINE inline __attribute__((always_inline))

// A one-value read-only primitive's value on x (Peek for the shape SPrim),
// apart: a small frame of its own.
bool PeekPrim(CNode* c, const Val& x, Val& out);
// Any read-only node's value on x (Peek for the shape SPeek where the node
// has no borrowed code): the recursive evaluation of the node and its kids.
bool PeekTree(CNode* c, const Val& x, Val& out);
// A read-only user function's value on x: its definition's, as it is
// compiled now; false where it is made again, or where the recursion has
// gone too deep (see PeekDeepest).
bool PeekCall(CNode* c, const Val& x, Val& out);

// How deep borrowed evaluation may go into read-only user functions, and
// the stack it leaves to the full run: past either, the call is made in
// full, and its definition is marked Deep and made again at its next
// application with its calls of itself run in full, so that a deep
// recursion does not try again at every level.
#ifdef __EMSCRIPTEN__
constexpr int PeekDeepest = 32;
#else
constexpr int PeekDeepest = 2000;
#endif
constexpr ptrdiff_t PeekStackRoom = ptrdiff_t(1) << 20;
extern int PeekDepth;

KEL_INLINE bool RoomToPeek(ptrdiff_t room) {
  return static_cast<char*>(__builtin_frame_address(0)) - StackLimit > room;
}

// The borrowed code of c's read-only user function where the call may run
// it at once (its names bound, its block current, room left); null where
// PeekCall decides. A callee whose names have been bound since its code was
// made (by an application still running, a recursion say) has it made
// again first.
KEL_INLINE const CodeInstr* CalleeCode(const CNode* c) {
  CompiledDef* d = c->Fn->Compiled;
  if ((c->Bits & UnboundBit) || !d || d->Epoch != LoweringEpoch || d->Deep) return nullptr;
  if (PeekDepth >= PeekDeepest - 1 || InterruptCount != 0 || !RoomToPeek(2 * PeekStackRoom)) return nullptr;
  if (d->CodeBound != NamesBound && d->Remade < MaxRemade) CodeRebound(d);
  return d->Root->Code;
}
bool PeekPairSlow(PeekOp op, int16_t param, const Val& a, const Val& b, Val& out);
// The path of a call, or the op of a binary node, bound in place as the
// walker binds it when it first applies it.
void BindCall(CNode* c);
void BindOp(CNode* c);
// While a pipe is tried on its first application (eval/pipeline.cpp), the
// names it meets are listed, not bound: where the try comes through they
// are bound then (BindDeferred), as the walker would have bound them by the
// end; where it does not, the steps run as written bind them in the
// walker's order (DropDeferred). False where more names were met than the
// list holds: the try is not to be taken.
void DeferBinding();
bool BindDeferred();
void DropDeferred();

// A read-only pair primitive on two values; false where it would report.
KEL_INLINE bool PeekPair(PeekOp op, int16_t param, const Val& a, const Val& b, Val& out) {
  if (a.Tag == INT && b.Tag == INT) {
    if (op == PCompare) {
      out.Tag = BOOLEAN;
      out.Bool = OutcomeBit(param, CompareInts(a.Int, b.Int));
      return true;
    }
    int32_t n = 0;
    if (op == PArith && PairArithInt(a.Int, b.Int, param, n)) {
      out.Tag = INT;
      out.Int = n;
      return true;
    }
  }
  return PeekPairSlow(op, param, a, b, out);
}

KEL_INLINE bool SetBool(Val& out, bool b) {
  out.Tag = BOOLEAN;
  out.Bool = int16_t(b);
  return true;
}

KEL_INLINE bool SetInt(Val& out, int32_t n) {
  out.Tag = INT;
  out.Int = n;
  return true;
}

// A one-value read-only primitive on x (no bottom): false where it would
// report.
KEL_INLINE bool PeekOne(PeekOp op, int16_t param, const Val& x, Val& out) {
  switch (op) {
    case PId: out = x; return true;
    case PTl:
      if (x.Tag != LIST || !x.List) return false;
      out.Tag = LIST;
      out.List = x.List->Next;
      return true;
    case PLength: return x.Tag == LIST && SetInt(out, ListLength(x.List));
    case PNull: return x.Tag == LIST && SetBool(out, x.List == nullptr);
    case PPair: return SetBool(out, IsPair(x, AnyTag, AnyTag));
    case PType: return SetBool(out, uint16_t(param) >> x.Tag & 1);
    case PFalse: return SetBool(out, x.Tag == BOOLEAN && !IsTrue(x));
    case PNot: return x.Tag == BOOLEAN && SetBool(out, !IsTrue(x));
    case POdd: return x.Tag == INT && SetBool(out, x.Int & 1);
    case PIncr: {
      int32_t s = 0;
      return x.Tag == INT && PairArithInt(x.Int, param, 0, s) && SetInt(out, s);
    }
    case PMinus: return x.Tag == INT && x.Int != INT32_MIN && SetInt(out, -x.Int);
    case PAllAny: {
      if (x.Tag != LIST) return false;
      int acc = 0;
      for (const ListCell* c = x.List; c; c = c->Next)
        if (!AllAnyTakes(c->Val, param, acc)) return false;
      return SetBool(out, param ^ acc);
    }
    case PSum: return x.Tag == LIST && SumNumbers(x.List, out);
    default: return false;
  }
}
// The element k places from the left of x, or null.
inline const Val* PickLeft(int64_t k, const Val& x) {
  if (x.Tag != LIST || k <= 0) return nullptr;
  const ListCell* e = x.List;
  for (; e && k > 1; k--) e = e->Next;
  return e ? &e->Val : nullptr;
}

// c's value on x, which is not taken over. True when c is read-only and
// the value could be had without a report; out then holds it without a
// reference of its own (a part of x, a constant, or a number or boolean).
// False leaves nothing done but the binding of names the walker would have
// bound as well.
KEL_INLINE bool PeekDirect(CNode* c, const Val& x, Val& out) {
  switch (c->Shape) {
    case SArg:
      if (c->Bits & UnboundBit) BindCall(c);
      out = x;
      return x.Tag != BOTTOM;
    case SConst: out = *c->Const; return out.Tag != BOTTOM;
    case SSelect: {
      const Val* e = x.Tag == BOTTOM ? nullptr : PickLeft(c->Index, x);
      if (!e || e->Tag == BOTTOM) return false;
      out = *e;
      return true;
    }
    default: {
      const Val* e = &x;
      for (int64_t i = 0; i < c->Index && e; i++) {
        e = e->Tag == BOTTOM ? nullptr : PickLeft(c->Kids[i].Index, *e);
        if (e && e->Tag == BOTTOM) e = nullptr;
      }
      if (!e) return false;
      out = *e;
      return true;
    }
  }
}

KEL_INLINE bool Peek(CNode* c, const Val& x, Val& out) {
  // Whatever is applied to bottom writes its line: no borrowed value.
  if (x.Tag == BOTTOM) return false;
  if (c->Shape == SVia) c = c->Kids;
  switch (c->Shape) {
    case SArg:
    case SConst:
    case SSelect:
    case SPath: return PeekDirect(c, x, out);
    case SBinary: {
      ValRoom ra, rb;
      Val &a = ra.V, &b = rb.V;
      if (!PeekDirect(&c->Kids[0], x, a) || !PeekDirect(&c->Kids[1], x, b)) return false;
      if (c->Bits & UnboundBit) BindOp(c);
      return PeekPair(c->Peek, c->Param, a, b, out);
    }
    case SPrim:
      if (c->Bits & UnboundBit) BindCall(c);
      return PeekOne(c->Peek, c->Param, x, out) && out.Tag != BOTTOM;
    case SRun: return false;
    default: return c->Code ? RunCode(c->Code, x, &out) != 0 : PeekTree(c, x, out);
  }
}
