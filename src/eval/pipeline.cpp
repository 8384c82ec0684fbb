// Pipes: steps of a composition that pass a sequence along (eval/nodes.h),
// run element by element with no sequence built in between. A source hands
// out each element, borrowed, walking to each once: an element of the list
// itself, or a pair made up on the stack (the rows' elements side by side
// for trans, walked in the one list where the rows trim it; the fixed part
// with each element for distl and distr). EACH steps compute on it and
// FILTER steps test it by borrowed evaluation, as one run of the pipe's
// code for each element where it has some; the INSERT end folds what is
// left from the right with its pair primitive, a length, sum, all or any
// end takes it a value at a time, or else the sequence of what is left is
// built as it comes, with cells taken only for it. Where any of
// this cannot be had (a shape the steps would report on, a step that is not
// read-only, a test that is no boolean), nothing has been changed, and the
// steps run as written, writing their own lines.
#include <cassert>
#include <cstdlib>

#include "eval/borrow.h"
#include "eval/code.h"
#include "prims/arith.h"
#include "prims/logic.h"
#include "prims/seq.h"

namespace {
// FromTrims: trans's rows that trim one list, walked in it.
enum SourceKind : uint8_t { FromList, FromRows, FromTrims, FromDistl, FromDistr };

struct PipeSource {
  SourceKind Kind = FromList;
  const ListCell* Rest = nullptr;   // the list, the first row, or distl's or distr's sequence
  const ListCell* Other = nullptr;  // the second row
  const ListCell* Lead = nullptr;   // FromTrims: the cell as far on as the rows are
                                    // shorter than the list; they end with it
  const Val* Fixed = nullptr;       // the part distl or distr pairs with each element
  ListCell First{};                 // the pair made up: <First.Val, Second.Val>
  ListCell Second{};

  // The two halves of the next pair.
  void Halves(const Val*& a, const Val*& b) {
    if (Kind == FromRows || Kind == FromTrims) {
      a = &Rest->Val;
      b = &Other->Val;
      Other = Other->Next;
      if (Kind == FromTrims) Lead = Lead->Next;
    } else if (Kind == FromDistl) {
      a = Fixed;
      b = &Rest->Val;
    } else {
      a = &Rest->Val;
      b = Fixed;
    }
    Rest = Rest->Next;
  }
  // The pair of a and b made up on the stack, in v.
  void MakeUp(const Val* a, const Val* b, Val& v) {
    First.Val = *a;
    Second.Val = *b;
    v.Tag = LIST;
    v.List = &First;
  }
  // The next element in v: the list's own, or the pair made up for it;
  // false where it is or holds a bottom.
  bool Next(Val& v) {
    if (Kind == FromList) {
      v = Rest->Val;
      Rest = Rest->Next;
      return v.Tag != BOTTOM;
    }
    const Val* a = nullptr;
    const Val* b = nullptr;
    Halves(a, b);
    MakeUp(a, b, v);
    return a->Tag != BOTTOM && b->Tag != BOTTOM;
  }
  // Whether an element is left. (Each element is walked to once: no
  // sequence is counted first.)
  bool More() const {
    if (Kind == FromTrims) return Lead;
    return Kind == FromRows ? Rest && Other : Rest != nullptr;
  }
  // Whether the elements went through as a whole: trans's rows ended
  // together (else trans reports).
  bool Ended() const { return Kind != FromRows || (!Rest && !Other); }
  // At most the number of elements left.
  int32_t Bound() const { return ListLength(Kind == FromTrims ? Lead : Rest); }
  // A value that is (part of) the pair on the stack, which does not last.
  bool OnStack(const Val& v) const {
    return Kind != FromList && v.Tag == LIST && (v.List == &First || v.List == &Second);
  }
};

bool IsPairPrim(const CNode* k) { return k->K == KPrim && k->Peek >= FirstPairPeek && IsReadOnly(k); }

// The cells a row of trims (tl's and tlr's, see PipeAt) takes off the front
// and off the end of the argument, and in all.
struct Trims {
  int32_t Front = 0, All = 0;
};
Trims TrimsOf(const CNode* row) {
  Trims t;
  int64_t n = 0;
  const CNode* k = StepsOf(row, n);
  for (int64_t i = 0; i < n; i++, k++) {
    assert(k->K == KPrim && (k->Prim == PrimTl || k->Prim == PrimTlr) && "a row of trims");
    t.Front += k->Prim == PrimTl;
    t.All++;
  }
  return t;
}

// The rows of trans, trims of x, walked in x: as long as each other, and
// neither trim made on an empty sequence (where the steps would report).
bool OpenTrimmed(const CNode* rows, const Val& x, PipeSource& src) {
  if (x.Tag != LIST) return false;
  Trims a = TrimsOf(&rows->Kids[0]);
  Trims b = TrimsOf(&rows->Kids[1]);
  if (a.All != b.All) return false;
  src.Kind = FromTrims;
  src.Rest = src.Other = src.Lead = x.List;
  for (int32_t i = 0; i < a.All && src.Lead; i++) src.Lead = src.Lead->Next;
  if (!src.Lead) return false;
  for (int32_t i = 0; i < a.Front; i++) src.Rest = src.Rest->Next;
  for (int32_t i = 0; i < b.Front; i++) src.Other = src.Other->Next;
  return true;
}

// The source of x; false when x has not the shape the source step takes
// (the step then reports), or trans's rows are empty.
bool OpenPipe(const CNode* c, const Val& x, PipeSource& src) {
  src.First.Next = &src.Second;
  src.First.Refs = src.Second.Refs = 1;
  const CNode* s = &c->Kids[0];
  if (PipeFirst(c) == 2) return OpenTrimmed(s, x, src);
  PrimHandler prim = s->K == KPrim ? s->Prim : nullptr;
  if (prim == PrimTrans) {
    src.Kind = FromRows;
    if (!IsPair(x, SeqTag, SeqTag)) return false;
    src.Rest = x.List->Val.List;
    src.Other = x.List->Next->Val.List;
    return src.Rest && src.Other;
  }
  if (prim == PrimDistl || prim == PrimDistr) {
    src.Kind = prim == PrimDistl ? FromDistl : FromDistr;
    bool left = prim == PrimDistl;
    if (!IsPair(x, left ? AnyTag : SeqTag, left ? SeqTag : AnyTag)) return false;
    src.Fixed = left ? &x.List->Val : &x.List->Next->Val;
    src.Rest = left ? x.List->Next->Val.List : x.List->Val.List;
    return true;
  }
  if (x.Tag != LIST) return false;
  src.Rest = x.List;
  return true;
}


// What a reducing end makes of what is left of each element, a value at a
// time: its count, sum or truth (false for a value it would report on).
struct ReduceSink {
  Reduce Ends;
  int16_t Param;  // all's (1) or any's (0)
  int32_t Count = 0;
  int Truth = 0;
  NumberSum Sum{};

  KEL_INLINE bool Put(const Val& v, const PipeSource&) {
    switch (Ends) {
      case ReduceSum: return Sum.Add(v);
      case ReduceAllAny: return AllAnyTakes(v, Param, Truth);
      default: break;
    }
    Count++;
    return true;
  }
  Val Result() const {
    if (Ends == ReduceSum) return Sum.Total();
    Val out;
    if (Ends == ReduceLength) {
      out.Tag = INT;
      out.Int = Count;
    } else {
      out.Tag = BOOLEAN;
      out.Bool = int16_t(Param ^ Truth);
    }
    return out;
  }
};

// Where what is left of each element goes otherwise: into Vals for the
// fold (false for a value that does not last), or into a new cell at the
// end of List.
struct PipeSink {
  Val* Vals;  // null when the sequence is rebuilt
  int32_t Count = 0;
  ListCell* List = nullptr;
  ListCell** Tail = &List;

  static ListCell* Cell() { return TakeCellQuietly(); }

  KEL_INLINE bool Put(const Val& v, const PipeSource& src) {
    if (Vals) {
      if (src.OnStack(v)) return false;
      Vals[Count++] = v;
      return true;
    }
    ListCell* cell = Cell();
    if (!cell) return false;
    *Tail = cell;
    Tail = &cell->Next;
    if (!src.OnStack(v)) {
      CopyObject(cell->Val, v);
      return true;
    }
    // The pair on the stack, or its tail: made again in cells of its own.
    ListCell** at = &cell->Val.List;
    cell->Val.Tag = LIST;
    cell->Val.List = nullptr;
    for (const ListCell* p = v.List; p; p = p->Next) {
      ListCell* e = Cell();
      if (!e) return false;
      *at = e;
      at = &e->Next;
      CopyObject(e->Val, p->Val);
    }
    return true;
  }
};

// The elements through the steps [first, end) into the sink. False where
// borrowed evaluation cannot go on.
template <typename Sink>
bool Through(CNode* first, CNode* end, PipeSource& src, Sink& sink) {
  // A pair primitive as the first step after a source of pairs (an EACH's,
  // or a FILTER's test) takes each pair's two halves as they stand.
  bool pairFirst = src.Kind != FromList && first != end && IsPairPrim(first->Kids);
  bool halves = pairFirst && first->K == KEach;
  bool tested = pairFirst && first->K == KFilter;
  // Every element reaches the pair primitive: its name is bound (or, on a
  // first application, listed) as the first element comes to it.
  if (pairFirst && src.More() && (first->Kids->Bits & UnboundBit)) BindCall(first->Kids);
  while (src.More()) {
    ValRoom room;
    Val& v = room.V;
    CNode* k = first;
    if (src.Kind == FromList) {
      v = src.Rest->Val;
      src.Rest = src.Rest->Next;
    } else {
      const Val* a = nullptr;
      const Val* b = nullptr;
      src.Halves(a, b);
      if (halves) {
        if (a->Tag == BOTTOM || b->Tag == BOTTOM || !PeekPair(first->Kids->Peek, first->Kids->Param, *a, *b, v))
          return false;
        k++;
      } else {
        if (tested) {
          ValRoom tr;
          Val& t = tr.V;
          if (a->Tag == BOTTOM || b->Tag == BOTTOM || !PeekPair(first->Kids->Peek, first->Kids->Param, *a, *b, t) ||
              t.Tag != BOOLEAN)
            return false;
          if (!IsTrue(t)) continue;
          k++;
        }
        src.MakeUp(a, b, v);
      }
    }
    bool keep = true;
    for (; k != end && keep; k++) {
      ValRoom rr;
      Val& r = rr.V;
      if (!Peek(k->Kids, v, r)) return false;
      if (k->K == KFilter) {
        if (r.Tag != BOOLEAN) return false;
        keep = IsTrue(r);
      } else {
        v = r;
      }
    }
    if (keep && !sink.Put(v, src)) return false;
  }
  return src.Ended();
}

// The same by the pipe's code (eval/code.h), one run for each element.
template <typename Sink>
bool ThroughCode(const CodeInstr* code, PipeSource& src, Sink& sink) {
  while (src.More()) {
    ValRoom room;
    Val& v = room.V;
    if (!src.Next(v)) return false;
    ValRoom left;
    int got = RunCode(code, v, &left.V);
    if (got == Skipped) continue;
    if (got != 1 || !sink.Put(left.V, src)) return false;
  }
  return src.Ended();
}

// INSERT op END on the values, into out (borrowed); false where op would
// report.
bool Fold(const CNode* insert, const Val* vals, int32_t m, Val& out) {
  const CNode* op = insert->Kids;
  if (m == 0 || !IsPairPrim(op)) return false;
  Val acc = vals[m - 1];
  for (int32_t i = m - 2; i >= 0; i--) {
    Val r;
    if (!PeekPair(op->Peek, op->Param, vals[i], acc, r)) return false;
    acc = r;
  }
  out = acc;
  return true;
}

// The pipe on x, with x left alone; false where it cannot be had so.
// owned: out holds references of its own (a rebuilt sequence).
bool Piped(CNode* c, const Val& x, Val& out, bool& owned) {
  PipeSource src;
  if (!OpenPipe(c, x, src)) return false;
  CNode* first = &c->Kids[PipeFirst(c)];
  CNode* last = &c->Kids[c->Index - 1];
  bool fold = last->K == KInsert;
  owned = !fold;
  const CodeInstr* code = c->Code;
  if (Reduce ends = ReducesAtEnd(c)) {
    // What the end gives on the sequence rebuilt: no cell is taken for it.
    ReduceSink reduced{ends, last->Param};
    if (!(code ? ThroughCode(code, src, reduced) : Through(first, last, src, reduced))) return false;
    out = reduced.Result();
    return true;
  }
  PipeSink sink{};
  auto through = [&](CNode* end) {
    return code ? ThroughCode(code, src, sink) : Through(first, end, src, sink);
  };
  if (!fold) {
    if (!through(last + 1)) {
      DelLPtr(sink.List);
      return false;
    }
    out.Tag = LIST;
    out.List = sink.List;
    return true;
  }
  // Room for the values, left unset: each is written before it is read.
  alignas(Val) unsigned char small[64 * sizeof(Val)];
  int32_t n = src.Bound();
  void* room = n <= 64 ? small : std::malloc(sizeof(Val) * size_t(n));
  sink.Vals = static_cast<Val*>(room);
  if (!sink.Vals) return false;
  bool done = through(last) && Fold(last, sink.Vals, sink.Count, out);
  if (room != small) std::free(room);
  return done;
}
}  // namespace

void RunSteps(CNode* c, Val& x) {
  for (int64_t i = 0; i < c->Index && x.Tag != BOTTOM; i++) RunStep(&c->Kids[i], x);
}

int64_t PipeFirst(const CNode* c) {
  if (c->Kids[0].K == KConstruct) return 2;  // trans of rows that trim
  PrimHandler prim = c->Kids[0].K == KPrim ? c->Kids[0].Prim : nullptr;
  return prim == PrimTrans || prim == PrimDistl || prim == PrimDistr ? 1 : 0;
}

Reduce ReducesAtEnd(const CNode* c) {
  const CNode* last = &c->Kids[c->Index - 1];
  if (last->K != KPrim) return ReduceNone;
  if (last->Prim == PrimLength) return ReduceLength;
  if (last->Prim == PrimSum) return ReduceSum;
  return last->Prim == PrimAllAny ? ReduceAllAny : ReduceNone;
}

int64_t PipeEnd(const CNode* c) {
  return c->Index - (c->Kids[c->Index - 1].K == KInsert || ReducesAtEnd(c) ? 1 : 0);
}

bool StepsUnbound(const CNode* c) {
  for (int64_t i = 0; i < c->Index; i++)
    if (HasUnbound(&c->Kids[i])) return true;
  return false;
}

namespace {
// The names of a source's step bound in place: trans, distl or distr, and
// the trims of trans's rows.
void BindNames(CNode* k) {
  if (k->K == KConstruct || k->K == KCompose)
    for (int64_t i = 0; i < Count(k); i++) BindNames(&k->Kids[i]);
  if (k->K == KPrim && (k->Bits & UnboundBit)) BindCall(k);
}

// x, which it owns, becomes what the pipe made of it: r, borrowed from x
// or owned (a rebuilt sequence).
void PutPiped(Val& x, Val& r, bool owned) {
  if (!owned) return TakeBorrowed(x, r);
  RepTag(x, BOTTOM);
  x = r;
}

// A pipe applied while a name in it is still to be bound: tried as on later
// applications, the names it meets bound only where it comes through, as
// the walker would have bound them by its end (the source's, those its
// steps met, the end's). False where it does not, nothing done or bound.
// Not with an INSERT end, whose op is applied only where two elements are
// left.
bool FirstPiped(CNode* c, Val& x) {
  CNode* last = &c->Kids[c->Index - 1];
  if (last->K == KInsert) return false;
  Val r;
  bool owned = false;
  DeferBinding();
  bool done = Piped(c, x, r, owned);
  if (!done) {
    DropDeferred();
    return false;
  }
  if (!BindDeferred()) {
    if (owned) RepTag(r, BOTTOM);
    return false;
  }
  for (int64_t i = 0; i < PipeFirst(c); i++) BindNames(&c->Kids[i]);
  if (ReducesAtEnd(c) && (last->Bits & UnboundBit)) BindCall(last);
  PutPiped(x, r, owned);
  return true;
}
}  // namespace

// While a name in the steps is still to be bound, the pipe binds them as
// the walker would (FirstPiped), or its steps run as written, so that names
// are bound in the walker's order; once none is, the block's code is made
// again, with the pipe's.
void RunPipe(CNode* c, Val& x) {
  if (c->Bits & UnboundBit) {
    if (!FirstPiped(c, x)) RunSteps(c, x);
    if (StepsUnbound(c)) return;
    c->Bits &= uint8_t(~UnboundBit);
    if (RunningBlock && PipeCoded(c)) CodeRebound(RunningBlock);
    return;
  }
  Val r;
  bool owned = false;
  if (!Piped(c, x, r, owned)) return RunSteps(c, x);
  PutPiped(x, r, owned);
}
