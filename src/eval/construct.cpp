// Constructions, [f1, ..., fn] on x: from their build code's values
// (eval/code.h) where they have it, in x's own cells where x has as many
// held once, else in new ones; with calls, the values made ready first and
// the calls run after, from a frame without them (RunBuilt, RunCalls).
// Whatever cannot be computed so runs as the walker runs it, and leaves
// what the walker leaves after an error.
#include <cassert>

#include "eval/borrow.h"
#include "eval/code.h"
#include "interp/errors.h"

namespace {
// True when p has exactly n cells, each held once: a construction of n
// elements may then put its results in them.
bool HeldOnce(const ListCell* p, int64_t n) {
  for (; p && n > 0; p = p->Next, n--)
    if (p->Refs != 1) return false;
  return !p && n == 0;
}

constexpr int64_t InPlaceLimit = 8;

// The list of the first `done` elements of an in-place construction and
// copies of x for the rest, in cells of its own (bottom when there are
// none left): as the walker leaves it when cells ran out after `done`.
void PartialConstruct(Val& x, Val* vals, const bool* same, int64_t done, int64_t n) {
  // After cells ran out, only cells already free are taken: the report
  // has been made.
  ListCell* list = nullptr;
  if (!ErrorFlag || PoolFreeCells(ListPoolState()) >= n) NewCells(&list, n);
  ListCell* slot = x.List;
  ListCell* e = list;
  for (int64_t i = 0; i < n; i++, slot = slot->Next) {
    if (!e) {
      if (i < done) RepTag(vals[i], BOTTOM);
      continue;
    }
    if (i >= done) CopyObject(e->Val, x);
    else if (same[i]) CopyObject(e->Val, slot->Val);
    else e->Val = vals[i];
    e = e->Next;
  }
  RepTag(x, list ? LIST : BOTTOM);
  x.List = list;
}

// Owned values put in x's n cells held once, each in its slot (a slot
// marked same keeps its value). An element that took a reference to x's
// cells (id, tl, ...) sends them all to cells of their own.
KEL_INLINE void PutInPlace(Val& x, Val* vals, const bool* same, int64_t n, bool refs) {
  if (refs && !HeldOnce(x.List, n)) return PartialConstruct(x, vals, same, n, n);
  ListCell* slot = x.List;
  for (int64_t i = 0; i < n; i++, slot = slot->Next) {
    if (same[i]) continue;
    Val old = slot->Val;
    slot->Val = vals[i];
    RepTag(old, BOTTOM);
  }
}

// The construction on x held once with as many elements as c has: every
// element is computed from x as it stands, then each goes into its slot of
// x's own cells. An element that picks its own slot leaves it untouched.
void ConstructInPlace(CNode* c, Val& x) {
  int64_t n = Count(c);
  ValRoom room[InPlaceLimit];
  Val* vals = &room[0].V;
  static_assert(sizeof(ValRoom) == sizeof(Val), "the room is an array of values");
  bool same[InPlaceLimit];
  bool refs = false;  // whether an element may hold a reference to x's cells
  const ListCell* e = x.List;
  for (int64_t i = 0; i < n; i++, e = e->Next) {
    CNode* k = &c->Kids[i];
    ValRoom rr;
    Val& r = rr.V;
    vals[i].Tag = BOTTOM;
    same[i] = k->Shape == SSelect && k->Index == i + 1 && e->Val.Tag != BOTTOM;
    if (same[i]) continue;
    if (Peek(k, x, r)) {
      CopyObject(vals[i], r);
    } else {
      ComputeOnCopy(k, x, vals[i]);
    }
    if (ErrorFlag) return PartialConstruct(x, vals, same, i + 1, n);
    if (vals[i].Tag == BOTTOM) {
      for (int64_t j = 0; j <= i; j++) RepTag(vals[j], BOTTOM);
      return RepTag(x, BOTTOM);
    }
    refs = refs || !IsImmediate(vals[i]);
  }
  PutInPlace(x, vals, same, n, refs);
}

// The number of values of c's build code on x (borrowed) in got, and which
// construction they are; 0 where it has none, ChoseBranch where it chose a
// branch to run (b.Node).
int BuiltValues(CNode* c, const Val& x, Val* got, Built& b) {
  return EvalStopped() || x.Tag == BOTTOM ? 0 : RunCode(c->Code, x, got, &b);
}

// The construction's elements, owned, in list's cells (as many as it has);
// false, with nothing put, where an apndl cannot make its cell.
bool FillBuilt(ListCell* list, const Built& b, const Val* got) {
  if (!ApndlsCan(got, b.Apndls, b.Tails)) return false;
  int64_t i = 0;
  for (ListCell* e = list; e; e = e->Next, i++) got = OwnElement(got, b.Apndls >> i & 1, e->Val);
  return true;
}

// The construction build code chose, from its values on x (borrowed): in
// x's own cells where it is a list of as many cells held once (a value
// that is its slot's own stays), else in new ones. False, with nothing
// done, where an apndl cannot make its cell.
bool PutBuilt(Val& x, const Built& b, const Val* got) {
  int64_t n = Count(b.Node);
  ValRoom room[MaxBuiltElements];
  Val* vals = &room[0].V;
  if (x.Tag == LIST && HeldOnce(x.List, n)) {
    if (!ApndlsCan(got, b.Apndls, b.Tails)) return false;
    bool same[MaxBuiltElements];
    bool refs = false;
    const ListCell* slot = x.List;
    for (int64_t i = 0; i < n; i++, slot = slot->Next) {
      // Nothing is written yet: a value may be a part of x's own cells.
      bool apndl = b.Apndls >> i & 1;
      same[i] = !apndl && !IsImmediate(*got) && got->Tag == slot->Val.Tag && got->List == slot->Val.List;
      if (same[i]) {
        got++;
        continue;
      }
      refs = refs || apndl || !IsImmediate(*got);
      got = OwnElement(got, apndl, vals[i]);
    }
    PutInPlace(x, vals, same, n, refs);
    return true;
  }
  ListCell* list = nullptr;
  NewCells(&list, n);
  if (ErrorFlag) {
    // As a construction that finds no cells leaves it.
    DelLPtr(list);
    return true;
  }
  if (!FillBuilt(list, b, got)) {
    DelLPtr(list);
    return false;
  }
  RepTag(x, LIST);
  x.List = list;
  return true;
}
}  // namespace

namespace {
// A construction with calls (see CallValues), from its build code's values
// got, borrowed from x: every value owned and each call's argument made in
// new cells, which x then holds, and after them the argument x was: its
// own cells, linked on, where it is a sequence with elements (link), else
// one more cell holding it. Where the calls cannot stop on an internal
// error (letGo), nothing can show the argument after them: it is let go at
// once, so that what it held once is held once by the calls. The calls are
// run after (RunCalls), from a frame without the values. False, with
// nothing done, where the cells for all of it cannot be had at once.
bool PrepareCalls(Val& x, const Built& b, const Val* got, bool link, bool letGo) {
  CNode* c = b.Node;
  int64_t n = Count(c);
  bool holder = !link && !letGo;  // a cell of its own holds x
  int64_t argCells = 0;
  for (uint32_t calls = b.Calls; calls; calls &= calls - 1) {
    CNode* k = &c->Kids[__builtin_ctz(calls)];
    if (k->Kids->K == KConstruct) argCells += CallArgValues(k);
  }
  int64_t cells = n + holder + argCells;
  for (uint32_t a = b.Apndls; a; a &= a - 1) cells++;
  if (!ApndlsCan(got, b.Apndls, b.Tails)) return false;
  if (!CellsToHand(cells)) return false;
  // The arguments' cells are taken first. A recursion lets go of its
  // argument's cells on top of those of the sequence the argument held,
  // so that at each level the argument gets the argument's cells back and
  // the construction those of the sequence it replaces: cells made
  // together stay together, close in memory.
  ListCell* args = nullptr;
  NewCells(&args, argCells);
  ListCell* list = nullptr;
  NewCells(&list, n + holder);
  ListCell* e = list;
  ListCell* last = nullptr;
  for (int64_t i = 0; i < n; i++, last = e, e = e->Next) {
    CNode* k = &c->Kids[i];
    if (!(b.Calls >> i & 1)) {
      got = OwnElement(got, b.Apndls >> i & 1, e->Val);
    } else if (k->Kids->K != KConstruct) {
      CopyObject(e->Val, *got++);
    } else {
      ListCell* arg = args;
      ListCell* a = arg;
      for (int64_t j = Count(k->Kids); j > 1; j--, a = a->Next) CopyObject(a->Val, *got++);
      CopyObject(a->Val, *got++);
      args = a->Next;
      a->Next = nullptr;
      e->Val.Tag = LIST;
      e->Val.List = arg;
    }
  }
  Val was = x;
  x.Tag = LIST;
  x.List = list;
  if (letGo && was.Tag == LIST) DelLPtr(was.List);  // inline, as RunCalls lets go of a link
  else if (letGo) RepTag(was, BOTTOM);
  else if (link) last->Next = was.List;  // x's reference passes to the link
  else e->Val = was;
  return true;
}

// The cell k places from the left of list p, which has as many.
KEL_INLINE ListCell* CellAt(ListCell* p, int64_t k) {
  for (; k > 1; k--) p = p->Next;
  return p;
}

// A construction with SlotBit whose one call is the element c, where the
// argument x and its element s are lists held once with as many cells as
// the call's argument and the construction have elements: the construction
// is made in the element's own cells, the call's argument in x's. Element
// c of the element moves to x's slot s, and its cell holds the argument
// instead: nothing is taken, let go or counted, and the slots that stay
// are not touched. False, with nothing done, elsewhere. (As the argument is
// let go where the calls cannot stop on an internal error, nothing can
// tell the two ways apart.)
bool CallInSlot(Val& x, const Built& b) {
  CNode* c = b.Node;
  Slot slot = SlotOf(c);
  if (b.Calls != uint32_t(1) << (slot.C - 1) || x.Tag != LIST) return false;
  int64_t m = Count(c->Kids[slot.C - 1].Kids);
  if (!HeldOnce(x.List, m)) return false;
  ListCell* s = CellAt(x.List, slot.S);
  if (s->Val.Tag != LIST || !HeldOnce(s->Val.List, Count(c))) return false;
  ListCell* list = s->Val.List;
  ListCell* e = CellAt(list, slot.C);
  s->Val = e->Val;
  e->Val.Tag = LIST;
  e->Val.List = x.List;
  x.List = list;
  return true;
}

// Whether the calls of construction c (the bits calls) cannot stop on an
// internal error: each call's steps after its argument. A call of a
// definition already known so is seen at once.
KEL_INLINE bool CallsFaultFree(const CNode* c, uint32_t calls) {
  for (; calls; calls &= calls - 1)
    if (!StepsFaultFree(&c->Kids[__builtin_ctz(calls)], 1)) return false;
  return true;
}
}  // namespace

void RunCalls(CNode* c, Val& x, uint32_t calls) {
  int64_t n = Count(c);
  ListCell* e = x.List;
  ListCell* last = nullptr;  // the construction's last cell, once reached
  for (int64_t i = 0; i < n; i++, last = e, e = e->Next) {
    if (!(calls >> i & 1)) continue;
    RunSteps(&c->Kids[i], 1, e->Val);
    if (e->Val.Tag == BOTTOM) return RepTag(x, BOTTOM);
    // The argument let go: only cells can have run out, and the
    // application ends with bottom.
    if (ErrorFlag && (calls & CallsLetGo)) return RepTag(x, BOTTOM);
    if (ErrorFlag) {
      // As the walker leaves it: the elements not reached hold x.
      ListCell* held = e;
      for (int64_t j = i; j < n; j++) last = held, held = held->Next;
      Val linked;
      linked.Tag = LIST;
      linked.List = held;
      const Val& was = calls & CallsLinkArg ? linked : held->Val;
      for (ListCell* rest = e->Next; rest != held; rest = rest->Next) {
        RepTag(rest->Val, BOTTOM);
        CopyObject(rest->Val, was);
      }
      e = held;
      break;
    }
  }
  if (calls & CallsLetGo) return;
  // e is the argument x was, linked on, or the cell holding it: let go.
  assert(last && e && "a construction with calls has elements and its argument after them");
  last->Next = nullptr;
  DelLPtr(e);
}

static_assert(ElementBits < CallsLetGo && CallsLetGo < CallsLinkArg, "the argument's bits lie past every element's");

BuiltWay RunBuilt(CNode* c, Val& x) {
  assert(!IsReadOnly(c) && "code on a node that is not read-only is build code");
  ValRoom room[MaxBuilt];
  Val* got = &room[0].V;
  Built b;
  int values = BuiltValues(c, x, got, b);
  if (!values) return BuiltWay{nullptr, 0, BuiltNone};
  if (values == ChoseBranch) return BuiltWay{b.Node, 0, BuiltBranch};
  if (!b.Calls) return PutBuilt(x, b, got) ? BuiltWay{b.Node, 0, BuiltDone} : BuiltWay{nullptr, 0, BuiltNone};
  bool letGo = CallsFaultFree(b.Node, b.Calls);
  if (letGo && (b.Node->Bits & SlotBit) && CallInSlot(x, b)) return BuiltWay{b.Node, b.Calls | CallsLetGo, BuiltCalls};
  bool link = !letGo && x.Tag == LIST && x.List;
  if (!PrepareCalls(x, b, got, link, letGo)) return BuiltWay{nullptr, 0, BuiltNone};
  return BuiltWay{b.Node, b.Calls | (link ? CallsLinkArg : 0) | (letGo ? CallsLetGo : 0), BuiltCalls};
}

bool BuildFrom(CNode* c, const Val& x, Val& out) {
  ValRoom room[MaxBuilt];
  Val* got = &room[0].V;
  Built b;
  if (BuiltValues(c, x, got, b) <= 0 || b.Calls) return false;
  int64_t n = Count(b.Node);
  ListCell* list = nullptr;
  if (CellsToHand(n)) NewCells(&list, n);
  if (!list || ErrorFlag || !FillBuilt(list, b, got)) {
    DelLPtr(list);
    return false;
  }
  out.Tag = LIST;
  out.List = list;
  return true;
}

void RunConstruct(CNode* c, Val& x) {
  if (c->Code) {
    BuiltWay built = RunBuilt(c, x);
    if (built.Way == BuiltCalls) return RunCalls(built.Node, x, built.Calls);
    if (built.Way == BuiltDone) return;
  }
  int64_t n = Count(c);
  if (n <= InPlaceLimit && x.Tag == LIST && !ErrorFlag && HeldOnce(x.List, n)) return ConstructInPlace(c, x);
  ListCell* list = nullptr;
  NewCells(&list, n);
  if (ErrorFlag) return DelLPtr(list);
  ListCell* e = list;
  for (int64_t i = 0; i < n; i++, e = e->Next) {
    CNode* k = &c->Kids[i];
    bool last = i == n - 1;
    ValRoom rr;
    Val& r = rr.V;
    if (last && k->K == KPrim && k->Peek == PId) {
      // The last element takes the argument itself, so that a value held
      // once stays held once.
      if (k->Bits & UnboundBit) BindCall(k);
      e->Val = x;
      x.Tag = BOTTOM;
    } else if (Peek(k, x, r)) {
      CopyObject(e->Val, r);
    } else {
      if (last) {
        e->Val = x;
        x.Tag = BOTTOM;
        Run(k, e->Val);
      } else {
        ComputeOnCopy(k, x, e->Val);
      }
      if (ErrorFlag) {
        // As the walker leaves it: the elements not reached hold x.
        for (ListCell* rest = e->Next; rest; rest = rest->Next) CopyObject(rest->Val, x);
        break;
      }
    }
    if (e->Val.Tag == BOTTOM) {
      DelLPtr(list);
      return RepTag(x, BOTTOM);
    }
  }
  RepTag(x, LIST);
  x.List = list;
}
