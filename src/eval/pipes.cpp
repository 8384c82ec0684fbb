// The forms that build or consume sequences, and the binary node. Each
// tests with borrowed evaluation (eval/borrow.cpp), so a test never copies
// its argument; each takes the cells it builds from through the list
// source of storage/val.h, which hands out a list's own cells while they
// are held once and copies from its first shared cell on. Whatever cannot
// be computed so runs as the walker runs it, with the walker's lines.
#include <cassert>
#include <cstdlib>

#include "eval/apply.h"
#include "eval/forms.h"
#include "eval/borrow.h"
#include "eval/code.h"
#include "interp/errors.h"
#include "tree/forms.h"

namespace {
inline void Release(Val& v) {
  if (!IsImmediate(v)) RepTag(v, BOTTOM);
}

// The op of a binary node applied to the pair <a,b> as the walker builds
// it: it reports what borrowed evaluation would not compute.
__attribute__((noinline)) void OpOnPair(CNode* c, Val& x, const Val& a, const Val& b) {
  // Once cells have run out no pair is built (the walker's would fail).
  ListCell* pair = nullptr;
  if (!ErrorFlag) NewCells(&pair, 2);
  if (!ErrorFlag) {
    CopyObject(pair->Val, a);
    CopyObject(pair->Next->Val, b);
    RepTag(x, LIST);
    x.List = pair;
  }
  if (c->Bits & UnboundBit) BindOp(c);
  CallPrim(c->Fn, HandlerOf(c->Fn->Def.Code).Prim, c->Param, c->Depth, x);
  if (x.Tag == BOTTOM) ExitLine(*NextExpr(c->Src), c->Depth, x);
}

// [a,b] | apndl with b a sequence: one new cell holding a in front of b's
// cells. Operands computed (held in ta, tb) are moved, borrowed ones
// copied. No cell to be had ends in bottom, as apndl's would.
void Apndl(CNode* c, Val& x, const Val& a, const Val& b, Val& ta, Val& tb) {
  ListCell* cell = TakeCell();
  if (!cell) {
    Release(ta);
    Release(tb);
    RepTag(x, BOTTOM);
    return ExitLine(*NextExpr(c->Src), c->Depth, x);
  }
  if (&a == &ta) {
    cell->Val = ta;
    ta.Tag = BOTTOM;
  } else {
    CopyObject(cell->Val, a);
  }
  if (&b == &tb) {
    cell->Next = tb.List;
    tb.Tag = BOTTOM;
  } else {
    cell->Next = CopyLPtr(b.List);
  }
  if (c->Bits & UnboundBit) BindOp(c);
  RepTag(x, LIST);
  x.List = cell;
}

// The test of c applied to a copy of x, reported when no boolean.
__attribute__((noinline)) int TestOnCopy(CNode* c, const Val& x, Node* form) {
  Val t;
  CopyObject(t, x);
  Run(&c->Kids[0], t);
  if (t.Tag != BOOLEAN) {
    FormError(t, "non-boolean predicate", form, c->Src->List->Next);
    return -1;
  }
  return IsTrue(t);
}
}  // namespace

int Test(CNode* c, const Val& x, Node* form) {
  ValRoom room;
  Val& r = room.V;
  if (!ErrorFlag && Peek(&c->Kids[0], x, r) && r.Tag == BOOLEAN) return IsTrue(r);
  return TestOnCopy(c, x, form);
}

bool ApndlBorrowed(CNode* c, const Val& x, Val& out) {
  ValRoom ra, rb;
  Val &a = ra.V, &b = rb.V;
  if (ErrorFlag || !Peek(&c->Kids[0], x, a) || !Peek(&c->Kids[1], x, b) || b.Tag != LIST) return false;
  ListCell* cell = TakeCellQuietly();
  if (!cell) return false;
  if (c->Bits & UnboundBit) BindOp(c);
  MakeApndlCell(cell, a, b, out);
  return true;
}

bool RunBinary(CNode* c, Val& x) {
  CNode* ka = &c->Kids[0];
  CNode* kb = &c->Kids[1];
  // Each operand borrowed where it can be, else computed on a copy of x, in
  // the walker's order, so that names are bound as the walker binds them.
  ValRoom ra, rb;
  Val &a = ra.V, &b = rb.V;
  Val ta, tb;
  const Val* pa = Peek(ka, x, a) ? &a : ComputeOnCopy(ka, x, ta);
  const Val* pb = &x;  // what the walker's second element holds if it stops here
  if (!ErrorFlag) {
    if (pa->Tag == BOTTOM) {
      RepTag(x, BOTTOM);
      ExitLine(*c->Src, c->Depth, x);
      return true;
    }
    pb = Peek(kb, x, b) ? &b : ComputeOnCopy(kb, x, tb);
    if (!ErrorFlag && pb->Tag == BOTTOM) {
      Release(ta);
      RepTag(x, BOTTOM);
      ExitLine(*c->Src, c->Depth, x);
      return true;
    }
  }
  ValRoom rr;
  Val& r = rr.V;
  if (!ErrorFlag && c->Peek == PApndl && pb->Tag == LIST) {
    Apndl(c, x, *pa, *pb, ta, tb);
    return true;
  }
  if (!ErrorFlag && PeekPair(c->Peek, c->Param, *pa, *pb, r)) {
    if (c->Bits & UnboundBit) BindOp(c);
    TakeBorrowed(x, r);
  } else {
    OpOnPair(c, x, *pa, *pb);
  }
  Release(ta);
  Release(tb);
  return true;
}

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
      if (i < done) Release(vals[i]);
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
    Release(old);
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
      for (int64_t j = 0; j <= i; j++) Release(vals[j]);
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
  int64_t cells = link || letGo ? n : n + 1;
  for (uint32_t a = b.Apndls; a; a &= a - 1) cells++;
  for (uint32_t calls = b.Calls; calls; calls &= calls - 1) {
    CNode* k = &c->Kids[__builtin_ctz(calls)];
    if (k->Kids->K == KConstruct) cells += CallArgValues(k);
  }
  if (!ApndlsCan(got, b.Apndls, b.Tails)) return false;
  if (!CellsToHand(cells)) return false;
  ListCell* list = nullptr;
  NewCells(&list, link || letGo ? n : n + 1);
  ListCell* e = list;
  ListCell* last = nullptr;
  for (int64_t i = 0; i < n; i++, last = e, e = e->Next) {
    CNode* k = &c->Kids[i];
    if (!(b.Calls >> i & 1)) {
      got = OwnElement(got, b.Apndls >> i & 1, e->Val);
    } else if (k->Kids->K != KConstruct) {
      CopyObject(e->Val, *got++);
    } else {
      ListCell* arg = nullptr;
      NewCells(&arg, Count(k->Kids));
      for (ListCell* a = arg; a; a = a->Next) CopyObject(a->Val, *got++);
      e->Val.Tag = LIST;
      e->Val.List = arg;
    }
  }
  Val was = x;
  x.Tag = LIST;
  x.List = list;
  if (letGo && link) DelLPtr(was.List);
  else if (letGo) RepTag(was, BOTTOM);
  else if (link) last->Next = was.List;  // x's reference passes to the link
  else e->Val = was;
  return true;
}

// Whether the calls of construction c (the bits calls) cannot stop on an
// internal error: each call's steps after its argument. A call of a
// definition already known so is seen at once.
KEL_INLINE bool CallsFaultFree(const CNode* c, uint32_t calls) {
  for (; calls; calls &= calls - 1) {
    const CNode* k = &c->Kids[__builtin_ctz(calls)];
    for (int64_t i = 1; i < k->Index; i++) {
      const CNode* s = &k->Kids[i];
      if (s->K == KUser && KnownFaultFree(s->Fn->Compiled)) continue;
      if (!FaultFree(s)) return false;
    }
  }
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
        Release(rest->Val);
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
  bool link = x.Tag == LIST && x.List;
  if (!PrepareCalls(x, b, got, link, letGo)) return BuiltWay{nullptr, 0, BuiltNone};
  if (letGo) link = false;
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

bool RunEach(CNode* c, Val& x) {
  if (x.Tag != LIST) {
    Walk(c, x);
    return true;
  }
  UnshareSpine(&x.List);
  if (ErrorFlag) {
    RepTag(x, BOTTOM);
    return false;
  }
  for (ListCell* e = x.List; e; e = e->Next) {
    if (InterruptCount != 0) {
      RepTag(x, BOTTOM);
      break;
    }
    RunStep(c->Kids, e->Val);
    if (e->Val.Tag == BOTTOM) {
      RepTag(x, BOTTOM);
      break;
    }
  }
  return false;
}

bool RunFilter(CNode* c, Val& x) {
  if (x.Tag != LIST) {
    Walk(c, x);
    return true;
  }
  CellSource src = OpenSource(x.List);
  x.Tag = BOTTOM;
  ListCell* kept = nullptr;
  ListCell** tail = &kept;
  // The cells dropped go back together at the end, in list order, as
  // releasing the whole list would; their elements go at once, since one
  // may hold the other reference to the rest of the list.
  ListCell* dropped = nullptr;
  ListCell** dropTail = &dropped;
  bool ok = true;
  while (src.At && ok) {
    int keep = Test(c, src.At->Val, FilterNode);
    if (keep < 0) {
      ok = false;
    } else if (keep) {
      ListCell* cell = SourceCell(src);
      ok = cell && !ErrorFlag;
      if (cell) {
        *tail = cell;
        tail = &cell->Next;
      }
    } else if (ListCell* own = DropSourceCell(src)) {
      RepTag(own->Val, BOTTOM);
      *dropTail = own;
      dropTail = &own->Next;
    }
  }
  CloseSource(src);
  DelLPtr(dropped);
  if (!ok) {
    DelLPtr(kept);
    return false;
  }
  x.Tag = LIST;
  x.List = kept;
  return false;
}

namespace {
void CompiledStep(Val& v, void* k) { RunStep(static_cast<CNode*>(k), v); }

// INSERT of a pair primitive, folded from the right on the values: a step
// the primitive would report is made on its pair by the primitive.
bool InsertPairs(CNode* c, Val& x) {
  CNode* op = c->Kids;
  int32_t n = ListLength(x.List);
  const Val* small[64];
  const Val** vals = n <= 64 ? small : static_cast<const Val**>(std::malloc(sizeof(Val*) * size_t(n)));
  if (!vals) return false;
  int32_t i = 0;
  for (ListCell* e = x.List; e; e = e->Next) vals[i++] = &e->Val;
  if (vals[n - 1]->Tag == BOTTOM) {
    // The first step's pair holds a bottom: the walker's steps report it.
    if (vals != small) std::free(vals);
    return false;
  }
  Val acc;
  CopyObject(acc, *vals[n - 1]);
  for (i = n - 2; i >= 0 && acc.Tag != BOTTOM; i--) {
    Val r;
    if (op->Bits & UnboundBit) BindCall(op);
    if (PeekPair(op->Peek, op->Param, *vals[i], acc, r)) {
      Release(acc);
      acc = r;
      continue;
    }
    if (InterruptCount != 0) {
      RepTag(acc, BOTTOM);
      break;
    }
    ListCell* pair = nullptr;
    NewCells(&pair, 2);
    if (ErrorFlag) {
      DelLPtr(pair);
      RepTag(acc, BOTTOM);
      break;
    }
    CopyObject(pair->Val, *vals[i]);
    pair->Next->Val = acc;
    acc.Tag = LIST;
    acc.List = pair;
    CallPrim(op->Fn, op->Prim, op->Param, op->Depth, acc);
    if (acc.Tag == BOTTOM) ExitLine(*op->Src, op->Depth, acc);
  }
  if (vals != small) std::free(vals);
  Val old = x;
  x = acc;
  RepTag(old, BOTTOM);
  return true;
}
}  // namespace

void RunInsert(CNode* c, Val& x) {
  CNode* op = c->Kids;
  bool pairOp = op->K == KPrim && op->Peek >= FirstPairPeek && !ErrorFlag;
  if (pairOp && x.Tag == LIST && x.List && InsertPairs(c, x)) return;
  RInsertSteps(x, c->Src->List->Next, CompiledStep, op);
}

void RunWhile(CNode* c, Val& x) {
  CNode* body = &c->Kids[1];
  // Loop code runs where the WHILE has it, made with its block or when a
  // function it calls was loaded during a step; where it stops, the state
  // reached takes a step the general way, and it is tried again a few
  // times (a state no longer shared, say).
  int tries = 4;
  while (x.Tag != BOTTOM) {
    if (c->Code && tries > 0 && x.Tag == LIST && !ErrorFlag) {
      ValRoom none;
      if (RunCode(c->Code, x, &none.V) == 1) return;
      tries--;
    }
    if (InterruptCount != 0) return RepTag(x, BOTTOM);
    int test = Test(c, x, WhileNode);
    if (test < 0) return RepTag(x, BOTTOM);
    if (!test) return;
    // Names bound in a step (a function it calls loaded, say): the steps
    // after it have the block's code made again with them.
    uint32_t bound = NamesBound;
    Run(body, x);
    if (NamesBound != bound && RunningBlock) CodeRebound(RunningBlock);
  }
}
