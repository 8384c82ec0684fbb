// Running borrowed code, build code and loop code (eval/code.h): one loop
// over the instructions, each going on to the next by a jump of its own.
#include <cassert>
#include <cstring>

#include "eval/borrow.h"
#include "eval/code.h"
#include "interp/errors.h"
#include "interp/stack.h"

namespace {
// Room in registers and in cells on the stack, as the maker counts it.
constexpr int MaxRegs = CodeRegs;
constexpr int MaxCells = CodeCells;

// Loop code's state, R[1..n], back into the cells of x.
inline void Pack(const Val& x, const Val* R, int n) {
  ListCell* p = x.List;
  for (int j = 1; j <= n; j++, p = p->Next) p->Val = R[j];
}

// apndl of head onto a state's element old, whose reference the new cell
// takes over (a cell to be had without a report).
inline void ApndlOnto(Val& old, const Val& head) {
  ListCell* cell = TakeCell();
  CopyObject(cell->Val, head);
  cell->Next = old.List;
  old.List = cell;
}

// A state's element j, old, and its new value v, not an apndl: a number
// over a number written at once, the same value left, else v owned in
// fresh[j] (bit j of owned), put in once every old one is seen.
inline void TakeValue(const Val& v, Val& old, ValRoom* fresh, int j, uint32_t& owned) {
  if (IsImmediate(v) && IsImmediate(old)) {
    old = v;
  } else if (v.Tag != old.Tag || v.List != old.List) {
    CopyObject(fresh[j].V, v);
    owned |= uint32_t(1) << j;
  }
}

// A loop state's element j, old (in a register nothing else reads), and
// its new value from g (loop code's, borrowed), as TakeValue takes it, or
// its tail (bit j of tails), left for TakeTailOf; an apndl onto the old one
// takes its reference over into its cell. Past the values used.
inline const Val* TakeOver(const Val* g, bool apndl, Val& old, ValRoom* fresh, int j, uint32_t& owned,
                           uint32_t& tails) {
  if (apndl) {
    if (g[1].Tag == LIST && old.Tag == LIST && g[1].List == old.List) {
      ApndlOnto(old, g[0]);
      return g + 2;
    }
    owned |= uint32_t(1) << j;
    return OwnElement(g, true, fresh[j].V);
  }
  if (g->Tag == LIST && old.Tag == LIST && old.List && g->List == old.List->Next) tails |= uint32_t(1) << j;
  else TakeValue(*g, old, fresh, j, owned);
  return g + 1;
}

// The tail of a state's element old as its new value: its first cell
// dropped where nothing else holds it, else one reference less on it.
inline void TakeTailOf(Val& old) {
  ListCell* head = old.List;
  if (head->Refs != 1) {
    old.List = CopyLPtr(head->Next);
    head->Refs--;
    return;
  }
  old.List = head->Next;
  head->Next = nullptr;
  DropCell(head);
}

// The values owned apart (the bits of owned, by element, none left after)
// put in, the old ones let go.
inline void PutApart(Val* R, const ValRoom* fresh, uint32_t& owned) {
  for (; owned; owned &= owned - 1) {
    int j = __builtin_ctz(owned);
    RepTag(R[1 + j], BOTTOM);
    R[1 + j] = fresh[j].V;
  }
}

// The instruction before the one a test goes on at: the next when b holds,
// else the one at to. A select, not a branch, so that a test whose outcome
// varies costs no misprediction of its own (the jump to the next
// instruction has one, where it varies).
inline const CodeInstr* Past(bool b, const CodeInstr* pc, const CodeInstr* code, int64_t to) {
  const CodeInstr* jump = code + to - 1;
  return b ? pc : jump;
}

// A comparison's outcome (the outcomes mask) on a and b, for a test;
// false where it would report.
inline bool Compared(int16_t mask, const Val& a, const Val& b, bool& t) {
  if (a.Tag == INT && b.Tag == INT) {
    t = OutcomeBit(mask, CompareInts(a.Int, b.Int));
    return true;
  }
  Val v;
  if (!PeekPairSlow(PCompare, mask, a, b, v)) return false;
  t = v.Bool;
  return true;
}

// all (Param 1) or any (0) of the booleans R[A..A+B-1] into acc; false
// where one is none.
inline bool AllAny(const CodeInstr* pc, const Val* R, int& acc) {
  for (int j = 0; j < pc->B; j++)
    if (!AllAnyTakes(R[pc->A + j], pc->P.Param, acc)) return false;
  acc ^= pc->P.Param;
  return true;
}

// Whether the code copied in after OInline (or OInlineOwn) pc is its
// function's code as it is now, the call's path bound first.
inline bool Copied(const CodeInstr* pc) {
  CNode* c = pc->Node;
  if (c->Bits & UnboundBit) BindCall(c);
  const CompiledDef* def = c->Fn->Compiled;
  return def && def->Id == uint32_t(pc->Divisor) && def->Epoch == LoweringEpoch;
}

inline void Unbind(const CodeInstr* code, const CodeInstr* pc) {
  CodeInstr* in = const_cast<CodeInstr*>(pc);  // code lives in chunks of its own, written once made
  in->Op = OJump;
  in->Index = pc - code + 1;
}

// Loop code that bound a name of its own: each step's last take goes on
// through OPoll from now on, which ends the run at the end of the step.
// (A step's last take is the one going back past OPoll.)
void PollEachStep(const CodeInstr* code) {
  assert(code->Op == OUnpack && "loop code");
  auto* in = const_cast<CodeInstr*>(code);
  for (int i = 1; in[i].Op != OPack; i++) {
    bool take = in[i].Op == OTakeApndl || in[i].Op == OTakeValue || in[i].Op == OTakeTail || in[i].Op == OMoveHead;
    if (take && in[i].Index == 2) in[i].Index = 1;
  }
}
}  // namespace

// Each instruction goes on to the next by a jump of its own (the labels
// in order of CodeOp), which the processor predicts far better than one
// shared dispatch.
int RunCode(const CodeInstr* code, const Val& x, Val* out, Built* built) {
  static const void* const Labels[] = {
      &&LSelect, &&LSelect2,  &&LConst,  &&LBind,     &&LBindOp,    &&LPrim,
      &&LNull, &&LNot, &&LTl, &&LLength,
      &&LPair,   &&LPairConst, &&LConstPair,
      &&LCompare, &&LCompareConst, &&LConstCompare,
      &&LAdd, &&LAddConst, &&LConstAdd,
      &&LSub, &&LSubConst, &&LConstSub,
      &&LMul, &&LMulConst, &&LConstMul,
      &&LMod, &&LModConst, &&LConstMod,
      &&LDiv, &&LDivConst, &&LConstDiv, &&LModBy, &&LDivBy,
      &&LPairOf, &&LCall, &&LInline, &&LPeek,
      &&LStack,  &&LNotStack, &&LJumpFalse, &&LJump,  &&LMove,      &&LReturn, &&LReturnAll,
      &&LUnpack, &&LPoll, &&LCommit, &&LPack,
      &&LAllAny, &&LInlineOwn, &&LJumpCompare, &&LJumpCompareConst, &&LJumpNull, &&LJumpAllAny,
      &&LTakeApndl, &&LTakeValue, &&LTakeTail, &&LSkip, &&LHalves, &&LFirst, &&LSecond, &&LJumpNulls,
      &&LMoveHead,
  };
  static_assert(sizeof(Labels) / sizeof(Labels[0]) == OMoveHead + 1, "a label for every instruction");
  // Loop code: R[1..] own the state's elements (Unpacked), and a name of
  // its own has been bound (Rebound): it stops at the end of the step, so
  // that the steps after it run code made without the binding.
  enum : uint8_t { Packed, Unpacked, Rebound };
  uint8_t unpacked = Packed;
#define KEL_BOUND           \
  if (unpacked == Unpacked) { \
    unpacked = Rebound;       \
    PollEachStep(code);       \
  }
  // A commit's values owned apart (OTakeValue), by element, until its last
  // instruction puts them in: the bits of owned.
  ValRoom apart[MaxBuiltElements];
  uint32_t owned = 0;
  ValRoom regs[MaxRegs];
  alignas(ListCell) unsigned char room[MaxCells * sizeof(ListCell)];  // each cell set before it is read
  ListCell* cells = reinterpret_cast<ListCell*>(room);
  Val* R = &regs[0].V;
  R[0] = x;
  const CodeInstr* pc = code;
#define KEL_NEXT goto* Labels[(++pc)->Op]
  goto* Labels[pc->Op];
LSelect : {
  const Val* e = PickLeft(pc->Index, R[pc->A]);
  if (!e || e->Tag == BOTTOM) goto Fail;
  R[pc->D] = *e;
  KEL_NEXT;
}
LFirst : {
  const Val& x = R[pc->A];
  if (x.Tag != LIST || !x.List || x.List->Val.Tag == BOTTOM) goto Fail;
  R[pc->D] = x.List->Val;
  KEL_NEXT;
}
LSecond : {
  const Val& x = R[pc->A];
  const ListCell* e = x.Tag == LIST && x.List ? x.List->Next : nullptr;
  if (!e || e->Val.Tag == BOTTOM) goto Fail;
  R[pc->D] = e->Val;
  KEL_NEXT;
}
LSelect2 : {
  const Val* e = PickLeft(pc->Index, R[pc->A]);
  e = e ? PickLeft(pc->B, *e) : nullptr;
  if (!e || e->Tag == BOTTOM) goto Fail;
  R[pc->D] = *e;
  KEL_NEXT;
}
LConst:
  if (pc->Const->Tag == BOTTOM) goto Fail;
  R[pc->D] = *pc->Const;
  KEL_NEXT;
// A name once bound stays bound: its instruction becomes a jump to the
// next, until the code is made again.
// (Not while binding is deferred: the name stays unbound.)
LBind:
  if (pc->Node->Bits & UnboundBit) BindCall(pc->Node);
  if (pc->Node->Bits & UnboundBit) KEL_NEXT;
  Unbind(code, pc);
  KEL_BOUND
  KEL_NEXT;
LBindOp:
  if (pc->Node->Bits & UnboundBit) BindOp(pc->Node);
  if (pc->Node->Bits & UnboundBit) KEL_NEXT;
  Unbind(code, pc);
  KEL_BOUND
  KEL_NEXT;
LPrim:
  if (!PeekOne(pc->P.Peek, pc->P.Param, R[pc->A], R[pc->D]) || R[pc->D].Tag == BOTTOM) goto Fail;
  KEL_NEXT;
// The one-value primitives met most, each with a jump of its own.
#define KEL_PRIM(Name, op)                                            \
  L##Name:                                                            \
  if (!PeekOne(op, 0, R[pc->A], R[pc->D])) goto Fail;              \
  KEL_NEXT;
  KEL_PRIM(Not, PNot)
  KEL_PRIM(Tl, PTl)
  KEL_PRIM(Length, PLength)
#undef KEL_PRIM
LNull : {
  const Val& a = R[pc->A];
  if (a.Tag != LIST) goto Fail;
  SetBool(R[pc->D], (a.List == nullptr) ^ pc->P.Param);
  KEL_NEXT;
}
// A test and its jump in one.
LJumpNull : {
  const Val& a = R[pc->A];
  if (a.Tag != LIST) goto Fail;
  pc = Past((a.List == nullptr) ^ pc->P.Param, pc, code, pc->D);
  KEL_NEXT;
}
LJumpNulls : {
  const Val& a = R[pc->A];
  const Val& b = R[pc->B];
  if (a.Tag != LIST || b.Tag != LIST) goto Fail;
  int16_t p = pc->P.Param;
  bool ta = (a.List == nullptr) ^ (p & 1);
  bool tb = (b.List == nullptr) ^ (p >> 1 & 1);
  pc = Past(p & 4 ? ta && tb : ta || tb, pc, code, pc->D);
  KEL_NEXT;
}
LJumpCompare : {
  bool t;
  if (!Compared(pc->P.Param, R[pc->A], R[pc->B], t)) goto Fail;
  pc = Past(t, pc, code, pc->D);
  KEL_NEXT;
}
LJumpCompareConst : {
  bool t;
  if (!Compared(pc->P.Param, R[pc->A], *pc->Const, t)) goto Fail;
  pc = Past(t, pc, code, pc->D);
  KEL_NEXT;
}
LAllAny : {
  int acc = 0;
  if (!AllAny(pc, R, acc)) goto Fail;
  SetBool(R[pc->D], acc);
  KEL_NEXT;
}
LJumpAllAny : {
  int acc = 0;
  if (!AllAny(pc, R, acc)) goto Fail;
  pc = Past(acc, pc, code, pc->D);
  KEL_NEXT;
}
// The pair primitives met most, each family with jumps of its own: its op
// and row are known here, so that its integer case is all that is left of
// the primitive.
#define KEL_PAIR_FAMILY(Name, op, param)                                     \
  L##Name:                                                                   \
  if (!PeekPair(op, param, R[pc->A], R[pc->B], R[pc->D])) goto Fail;     \
  KEL_NEXT;                                                                  \
  L##Name##Const:                                                            \
  if (!PeekPair(op, param, R[pc->A], *pc->Const, R[pc->D])) goto Fail;   \
  KEL_NEXT;                                                                  \
  LConst##Name:                                                              \
  if (!PeekPair(op, param, *pc->Const, R[pc->B], R[pc->D])) goto Fail;   \
  KEL_NEXT;
  KEL_PAIR_FAMILY(Compare, PCompare, pc->P.Param)
  KEL_PAIR_FAMILY(Add, PArith, 0)
  KEL_PAIR_FAMILY(Sub, PArith, 1)
  KEL_PAIR_FAMILY(Mul, PArith, 2)
  KEL_PAIR_FAMILY(Mod, PArith, 4)
  KEL_PAIR_FAMILY(Div, PArith, 5)
#undef KEL_PAIR_FAMILY
LModBy:
LDivBy : {
  const Val& a = R[pc->A];
  if (a.Tag == INT && a.Int >= 0) {
    int32_t q = int32_t((uint64_t(a.Int) * uint64_t(pc->Index)) >> pc->B);
    R[pc->D].Tag = INT;
    R[pc->D].Int = pc->Op == ODivBy ? q : a.Int - q * pc->Divisor;
    KEL_NEXT;
  }
  Val k;
  k.Tag = INT;
  k.Int = pc->Divisor;
  if (!PeekPairSlow(PArith, pc->Op == ODivBy ? 5 : 4, a, k, R[pc->D])) goto Fail;
  KEL_NEXT;
}
LPair:
  if (!PeekPair(pc->P.Peek, pc->P.Param, R[pc->A], R[pc->B], R[pc->D])) goto Fail;
  KEL_NEXT;
LPairConst:
  if (!PeekPair(pc->P.Peek, pc->P.Param, R[pc->A], *pc->Const, R[pc->D])) goto Fail;
  KEL_NEXT;
LConstPair:
  if (!PeekPair(pc->P.Peek, pc->P.Param, *pc->Const, R[pc->B], R[pc->D])) goto Fail;
  KEL_NEXT;
LPairOf : {
  const Val& p = R[pc->A];
  if (p.Tag != LIST || !p.List || !p.List->Next || p.List->Next->Next) goto Fail;
  if (!PeekPair(pc->P.Peek, pc->P.Param, p.List->Val, p.List->Next->Val, R[pc->D])) goto Fail;
  KEL_NEXT;
}
LCall:
  StackProbe();
  if (const CodeInstr* callee = CalleeCode(pc->Node)) {
    assert(R[pc->A].Tag != BOTTOM && "registers hold no bottom");
    PeekDepth++;
    int done = RunCode(callee, R[pc->A], &R[pc->D]);
    PeekDepth--;
    if (!done) goto Fail;
    KEL_NEXT;
  }
  if (!PeekCall(pc->Node, R[pc->A], R[pc->D])) goto Fail;
  KEL_NEXT;
LInline:
  if (Copied(pc)) KEL_NEXT;
  StackProbe();
  if (!PeekCall(pc->Node, R[pc->A], R[pc->D])) goto Fail;
  pc = code + pc->B - 1;
  KEL_NEXT;
LInlineOwn:
  if (Copied(pc)) KEL_NEXT;
  goto Fail;
LPeek:
  if (!PeekTree(pc->Node, R[pc->A], R[pc->D])) goto Fail;
  KEL_NEXT;
LStack : {
  ListCell* cs = cells + pc->Index;
  int n = pc->B;
  for (int j = 0; j < n; j++) {
    cs[j].Val = R[pc->A + j];
    cs[j].Next = j + 1 < n ? &cs[j + 1] : nullptr;
    cs[j].Refs = 1;
  }
  R[pc->D].Tag = LIST;
  R[pc->D].List = n ? cs : nullptr;
  KEL_NEXT;
}
LNotStack : {
  const Val& v = R[pc->A];
  if (v.Tag == LIST && v.List >= cells + pc->Index && v.List < cells + pc->Index + pc->B) goto Fail;
  KEL_NEXT;
}
LJumpFalse : {
  const Val& t = R[pc->A];
  if (t.Tag != BOOLEAN) goto Fail;
  pc = Past(IsTrue(t), pc, code, pc->Index);
  KEL_NEXT;
}
LJump:
  pc = code + pc->Index - 1;
  KEL_NEXT;
LMove:
  R[pc->D] = R[pc->A];
  KEL_NEXT;
LReturn:
  *out = R[pc->A];
  return 1;
LReturnAll:
  assert(built && "build code is run for its construction");
  for (int j = 0; j < pc->B; j++) out[j] = R[pc->A + j];
  built->Node = pc->Node;
  built->Apndls = uint32_t(pc->Divisor) & ElementBits;
  built->Tails = uint32_t(pc->Divisor) >> TailShift;
  built->Calls = pc->D;
  return pc->B ? pc->B : ChoseBranch;
// Loop code (see code.h).
LUnpack : {
  const ListCell* p = x.List;
  for (int j = 1; j <= pc->B; j++, p = p->Next) {
    if (!p || p->Refs != 1 || p->Val.Tag == BOTTOM) goto Fail;
    R[j] = p->Val;
  }
  if (p) goto Fail;
  unpacked = Unpacked;
  KEL_NEXT;
}
LPoll:
#ifdef __EMSCRIPTEN__
  StackProbe();  // where interrupts are polled; a loop's steps take no stack
#endif
  if (InterruptCount != 0 || unpacked == Rebound) goto Fail;
  KEL_NEXT;
LCommit : {
  // Every new value owned, or taken over, before an old one goes, since it
  // may be a part of one. (The values are in registers of their own, never
  // the state's.)
  const Val* g = &R[pc->A];
  ValRoom listed[MapCommit];
  if (pc->A == 0) {
    // The values from the registers listed, before any of the state's
    // changes (a value may be a state's element).
    uint8_t map[MapCommit];
    std::memcpy(map, &pc->Index, sizeof map);
    for (int v = 0; v < pc->B; v++) listed[v].V = R[map[v]];
    g = &listed[0].V;
  }
  int n = pc->D;
  uint32_t apndls = uint32_t(pc->Divisor) & ElementBits;
  uint32_t kept = uint32_t(pc->Divisor) >> KeptShift & ElementBits;
  if (!ApndlsCan(g, apndls, uint32_t(pc->Divisor) >> TailShift)) goto Fail;
  ValRoom fresh[MaxBuiltElements];
  // The elements whose old values go for owned ones, and those whose new
  // value is their tail, as bits.
  uint32_t taken = 0;
  uint32_t tails = 0;
  for (uint32_t todo = ~kept & ((1u << n) - 1); todo; todo &= todo - 1) {
    int j = __builtin_ctz(todo);
    g = TakeOver(g, apndls >> j & 1, R[1 + j], fresh, j, taken, tails);
  }
  for (; tails; tails &= tails - 1) TakeTailOf(R[1 + __builtin_ctz(tails)]);
  PutApart(R, fresh, taken);
  pc = code;  // on at 1, past OUnpack
  KEL_NEXT;
}
// A commit taken element by element (see code.h). An element is R[D], its
// slot in apart D - 1. The last polls as it goes on, natively (OPoll then
// comes only as the loop starts).
#define KEL_TAKEN                                \
  if (pc->Index) {                               \
    PutApart(R, apart, owned);                   \
    if (InterruptCount != 0) goto Fail;          \
    pc = code + pc->Index - 1;                   \
  }                                              \
  KEL_NEXT
LTakeApndl : {
  if (R[pc->B].Tag != LIST || !CellsToHand(1)) goto Fail;
  if (pc->B == pc->D) {
    ApndlOnto(R[pc->D], R[pc->A]);
  } else {
    MakeApndlCell(TakeCell(), R[pc->A], R[pc->B], apart[pc->D - 1].V);
    owned |= uint32_t(1) << (pc->D - 1);
  }
  KEL_TAKEN;
}
LTakeValue:
  TakeValue(R[pc->A], R[pc->D], apart, pc->D - 1, owned);
  KEL_TAKEN;
LTakeTail:
  assert(R[pc->D].Tag == LIST && R[pc->D].List && (pc->A == pc->D || R[pc->A].List == R[pc->D].List->Next) &&
         "the element's tail");
  TakeTailOf(R[pc->D]);
  KEL_TAKEN;
LMoveHead : {
  // The cell moves as the apndl and the tail together would leave it: its
  // value and the reference on its rest go along, nothing made or let go.
  Val& onto = R[pc->D];
  Val& from = R[pc->A];
  assert(from.Tag == LIST && from.List && "an element known to have a head");
  if (onto.Tag != LIST || !CellsToHand(1)) goto Fail;
  ListCell* head = from.List;
  if (head->Refs == 1) {
    from.List = head->Next;
    head->Next = onto.List;
    onto.List = head;
  } else {
    ApndlOnto(onto, head->Val);
    TakeTailOf(from);
  }
  KEL_TAKEN;
}
#undef KEL_TAKEN
LPack:
  Pack(x, R, pc->B);
  return 1;
LSkip:
  return Skipped;
LHalves:
  assert(x.Tag == LIST && x.List->Next && "a pair made up for pipe code");
  R[1] = x.List->Val;
  R[2] = x.List->Next->Val;
  KEL_NEXT;
Fail:
  if (unpacked) Pack(x, R, code->B);
  return 0;
#undef KEL_NEXT
#undef KEL_BOUND
}
