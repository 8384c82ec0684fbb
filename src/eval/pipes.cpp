// The forms that build or consume sequences (EACH, FILTER, INSERT, WHILE),
// the tests of IF and WHILE, and the binary node; constructions are in
// eval/construct.cpp. Each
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
// The op of a binary node applied to the pair <a,b> as the walker builds
// it: it reports what borrowed evaluation would not compute.
__attribute__((noinline)) void OpOnPair(CNode* c, Val& x, const Val& a, const Val& b) {
  // Once cells have run out no pair is built (the walker's would fail);
  // after an internal error it is, the op then leaving it as it is.
  ListCell* pair = nullptr;
  if (!CellsRanOut()) NewCells(&pair, 2);
  if (!CellsRanOut()) {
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
    RepTag(ta, BOTTOM);
    RepTag(tb, BOTTOM);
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

namespace {
// The operands' end, the same for every way of computing them: b bottom
// (a report made) ends the construction bottom; else the op applied to the
// operands, those computed (held in ta, tb) moved, borrowed ones copied.
KEL_INLINE void ApplyOp(CNode* c, Val& x, const Val* pa, const Val* pb, Val& ta, Val& tb) {
  if (!ErrorFlag && pb->Tag == BOTTOM) {
    RepTag(ta, BOTTOM);
    RepTag(x, BOTTOM);
    return ExitLine(*c->Src, c->Depth, x);
  }
  if (!ErrorFlag && c->Peek == PApndl && pb->Tag == LIST) return Apndl(c, x, *pa, *pb, ta, tb);
  ValRoom rr;
  Val& r = rr.V;
  if (!ErrorFlag && PeekPair(c->Peek, c->Param, *pa, *pb, r)) {
    if (c->Bits & UnboundBit) BindOp(c);
    TakeBorrowed(x, r);
  } else {
    OpOnPair(c, x, *pa, *pb);
  }
  RepTag(ta, BOTTOM);
  RepTag(tb, BOTTOM);
}

// The cell of x holding the element i (from 1), held once as every cell
// before it, and no bottom; null where not.
ListCell* OwnedCell(const Val& x, int64_t i) {
  ListCell* p = x.List;
  for (; p && p->Refs == 1 && --i > 0;) p = p->Next;
  return p && p->Refs == 1 && p->Val.Tag != BOTTOM ? p : nullptr;
}

// The element a picks from x, moved out of x's cell (what is left there is
// never read), or a constant.
void TakeElement(const CNode* s, const Val& x, Val& v) {
  if (s->K == KConst) return CopyObject(v, *s->Const);
  Val& e = OwnedCell(x, s->Index)->Val;
  v = e;
  e.Tag = INT;
  e.Int = 0;
}

// [a,b] | op whose a starts by picking elements that b's first steps, tl's,
// drop (TakesBit), on an x whose cells are held once as far as that: a gets
// the elements themselves, not shared, and b runs on x itself. Nothing can
// show x afterwards: a cannot stop on an internal error (which would leave
// x in b's place), and b's tl's drop the cells before anything reads them
// (they cannot fail: a picked an element as far on). False where it does
// not apply, nothing done.
__attribute__((noinline)) bool RunTaking(CNode* c, Val& x) {
  CNode* ka = &c->Kids[0];
  CNode* first = ka->K == KCompose ? ka->Kids : ka;
  if (IsReadOnly(ka) || ErrorFlag || x.Tag != LIST) return false;
  if (ka->K == KCompose && !StepsFaultFree(ka, 1)) return false;
  bool built = first->K == KConstruct;
  int64_t m = built ? first->Index : 1;
  for (int64_t i = 0; i < m; i++) {
    const CNode* s = built ? &first->Kids[i] : first;
    if (s->K == KSelect && !OwnedCell(x, s->Index)) return false;
  }
  if (built && !CellsToHand(m)) return false;
  Val ta, tb;
  if (built) {
    ListCell* list = nullptr;
    NewCells(&list, m);
    ListCell* e = list;
    for (int64_t i = 0; i < m; i++, e = e->Next) TakeElement(&first->Kids[i], x, e->Val);
    ta.Tag = LIST;
    ta.List = list;
  } else {
    TakeElement(first, x, ta);
  }
  // a's steps after its first (RunSteps is left to the constructions'
  // calls, where it is inlined).
  if (ka->K == KCompose) StepsWith<RunStep>(ka, 1, ta);
  if (ErrorFlag || ta.Tag == BOTTOM) {
    RepTag(ta, BOTTOM);
    RepTag(x, BOTTOM);
    ExitLine(*c->Src, c->Depth, x);
    return true;
  }
  tb = x;
  x.Tag = BOTTOM;  // its cells are tb's now
  Run(&c->Kids[1], tb);
  ApplyOp(c, x, &ta, &tb, ta, tb);
  return true;
}
}  // namespace

bool RunBinary(CNode* c, Val& x) {
  if ((c->Bits & TakesBit) && RunTaking(c, x)) return true;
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
  }
  ApplyOp(c, x, pa, pb, ta, tb);
  return true;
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
      RepTag(acc, BOTTOM);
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
  // times (a state no longer shared, say). Code that stopped because it
  // bound names of its own (a first application) goes on at once in code
  // made again without them.
  int tries = 4;
  while (x.Tag != BOTTOM) {
    if (c->Code && tries > 0 && x.Tag == LIST && !ErrorFlag) {
      ValRoom none;
      uint32_t bound = NamesBound;
      if (RunCode(c->Code, x, &none.V) == 1) return;
      if (NamesBound != bound && RunningBlock && !ErrorFlag && CodeRebound(RunningBlock)) continue;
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
