#include "eval/compile.h"

#include <cstdlib>
#include <cstring>

#include "eval/apply.h"
#include "eval/forms.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "prims/arith.h"
#include "prims/logic.h"
#include "prims/seq.h"
#include "storage/ceiling.h"
#include "tree/forms.h"
#include "tree/node.h"

bool WalkerOnly = false;
size_t CompiledBlockLimit = SIZE_MAX;

// Run keeps its frame small, since a recursive definition costs one Run
// frame per level: the bulky cases live in helpers of their own.
#define KEL_COLD __attribute__((noinline))
#define KEL_INLINE inline __attribute__((always_inline))

namespace {
enum Kind : uint8_t {
  KWalk,       // anything not specialised: the walker applies the expression
  KPath,       // a path not bound yet
  KUser,       // a user function
  KPrim,       // a primitive
  KId,         // the primitive id
  KConst,      // #object
  KSelect,     // selectl and selectr
  KCompose,
  KConstruct,
  KIf,
  KEach,
  KEachOp,     // EACH op END: op straight on each pair
  KFilter,
  KInsert,
  KInsertOp,   // INSERT op END: op straight on the values, no pair per step
  KWhile,
  KPairOp,     // [a,b] | op inside a composition: op on a's and b's values
  KMapFold,    // EACH op END | INSERT op END inside a composition, folded at once
  KDistlFilter,  // distl | FILTER p END inside a composition: p tried before each pair is built
  KTransFold,  // trans | EACH op END | INSERT op END inside a composition, on the rows at once
};

// The binary primitives that fused kinds compute on two values.
enum OpFamily : uint8_t { OpArith, OpCompare, OpEqual };

struct CNode {
  Kind K;
  OpFamily Family;     // the fused kinds
  bool FromRight;      // KSelect
  uint16_t Depth;      // nesting below the expression compiled (its root is 0)
  int16_t Param;       // KPrim and the op of the fused kinds
  int32_t Index;       // KSelect: the index; KConstruct: the number of children
  Val* Src;            // the expression this node came from
  CNode* Parent;
  CNode* Kid;          // the first child; the others follow through Next
  CNode* Next;
  Node* Fn;            // KUser, KPrim, KId; the fused kinds: the op's node
  PrimHandler Prim;    // KPrim and the fused kinds
  const Val* Const;    // KConst
  Val* OpSrc;          // the fused kinds: the op's expression
  CompiledDef* Owner;  // KPath: compiled again once the path is bound
  CNode* Fast;         // KIf, KFilter, KWhile: the predicate when it is pure
  bool Pure;           // made of id, constants, selectors and fused ops only
  bool IdInt;          // KPairOp: [id,#k] with k an integer (held in Index)
  bool DirectPair;     // KPairOp: both operands are id, constants or selectors, not IdInt
  bool LengthInt;      // KPairOp: [length,#k] | a comparison (k in Index)
};
}  // namespace

struct CompiledDef {
  CompiledDef* Older;  // the block this one replaced, still maybe running
  CNode* Root;
  bool Stale;          // a path inside has been bound since
};

namespace {
// Builds in two passes over the expression: the first only counts nodes
// (every node is made in Scratch), the second fills one block of that size.
struct Builder {
  CompiledDef* Def = nullptr;
  CNode* Free = nullptr;
  int32_t Count = 0;
  CNode Scratch{};

  CNode* Make(Kind k, Val* src, uint16_t depth, CNode* parent) {
    CNode* c = Def ? Free++ : &Scratch;
    Count++;
    *c = CNode{};
    c->K = k;
    c->Src = src;
    c->Depth = depth;
    c->Parent = parent;
    return c;
  }
};

bool IsForm(const Val& head, Node* form) {
  return head.Tag == NODE && head.NodePtr == form && IsBuiltin(form);
}

// A binary primitive that the fused kinds compute themselves.
bool SetOp(CNode* c, Val& f) {
  if (f.Tag != NODE || !IsBuiltin(f.NodePtr)) return false;
  Node* n = f.NodePtr;
  PrimHandler prim = HandlerOf(n->Def.Code).Prim;
  if (prim == PrimPairArith) c->Family = OpArith;
  else if (prim == PrimCompare) c->Family = OpCompare;
  else if (prim == PrimEqual) c->Family = OpEqual;
  else return false;
  c->Fn = n;
  c->Prim = prim;
  c->Param = n->Def.Code.Param;
  c->OpSrc = &f;
  return true;
}

// Primitives whose value PureImm computes itself where they cannot fail.
bool IsPureTest(PrimHandler prim) {
  return prim == PrimNull || prim == PrimLength || prim == PrimTypeTest || prim == PrimPair;
}

// Such a primitive's value on x; false where it would report.
bool PureTest(const CNode* k, const Val& x, Val& out) {
  if (x.Tag == BOTTOM) return false;
  if (k->Prim == PrimNull || k->Prim == PrimLength) {
    if (x.Tag != LIST) return false;
    if (k->Prim == PrimLength) {
      out.Tag = INT;
      out.Int = ListLength(x.List);
      return true;
    }
    out.Tag = BOOLEAN;
    out.Bool = int16_t(x.List == nullptr);
    return true;
  }
  out.Tag = BOOLEAN;
  out.Bool = int16_t(k->Prim == PrimPair ? IsPair(x, AnyTag, AnyTag) : uint16_t(k->Param) >> x.Tag & 1);
  return true;
}

// Makes c the call of the named function n (a bound name or path).
void SetNamed(CNode* c, Node* n) {
  c->K = KWalk;
  if (!IsFunc(n)) return;
  c->Fn = n;
  if (n->Def.Tag != CODE) {
    c->K = KUser;
    return;
  }
  PrimHandler prim = HandlerOf(n->Def.Code).Prim;
  if (!prim) return;
  c->K = prim == PrimId ? KId : KPrim;
  c->Pure = c->K == KId || IsPureTest(prim);
  c->Prim = prim;
  c->Param = n->Def.Code.Param;
}

CNode* Build(Builder& b, Val* f, uint16_t depth, CNode* parent);

// Children of c from the cells of funs, one depth further down.
void BuildKids(Builder& b, CNode* c, ListCell* funs) {
  CNode** tail = &c->Kid;
  for (ListCell* e = funs; e; e = e->Next) {
    CNode* k = Build(b, &e->Val, uint16_t(c->Depth + 1), c);
    *tail = k;
    tail = &k->Next;
  }
}

// A form application of form with one parameter that is a binary primitive.
bool IsOpForm(Val& f, Node* form) {
  CNode probe{};
  return f.Tag == LIST && f.List && IsForm(f.List->Val, form) && f.List->Next &&
         !f.List->Next->Next && SetOp(&probe, f.List->Next->Val);
}

// A name bound to the primitive prim.
bool IsPrimNamed(const Val& f, PrimHandler prim) {
  return f.Tag == NODE && IsBuiltin(f.NodePtr) && HandlerOf(f.NodePtr->Def.Code).Prim == prim;
}

// An application of form with n parameters.
bool IsFormOf(const Val& f, Node* form, int32_t n) {
  return f.Tag == LIST && f.List && IsForm(f.List->Val, form) && ListLength(f.List->Next) == n;
}

bool IsPairConstruct(const Val& f) { return IsFormOf(f, ConstructNode, 2); }

// Pure nodes compute their value from the argument without applying
// anything: id, constants, selectors, and fused ops and compositions of
// them. Such a node may be tried on the value and tried again by Run.
bool KidsPure(const CNode* c) {
  if (!c->Kid) return false;
  for (const CNode* k = c->Kid; k; k = k->Next)
    if (!k->Pure) return false;
  return true;
}

// A node whose value is x itself, a constant or an element of x.
bool IsDirect(const CNode* k) { return k->K == KId || k->K == KConst || k->K == KSelect; }

// EACH op END | INSERT op END at e.
bool IsMapFold(ListCell* e) {
  return e->Next && IsOpForm(e->Val, EachNode) && IsOpForm(e->Next->Val, InsertrNode);
}

// A node of the given kind for the step at e and the one after it (or, for
// a given second, the node of the steps after e). Both stay compiled as
// they are, as its children, for when the fused path gives up. The fold of
// EACH and INSERT is pure, computing a number from the argument; the others
// are run by RunStep and Run themselves, which keeps PureImm small.
CNode* FuseSteps(Builder& b, Kind kind, ListCell* e, uint16_t depth, CNode* parent, CNode* second) {
  CNode* k = b.Make(kind, &e->Val, depth, parent);
  k->Pure = kind != KDistlFilter;
  CNode* first = Build(b, &e->Val, depth, k);
  if (!second) second = Build(b, &e->Next->Val, depth, k);
  if (b.Def) {  // counting: nothing is kept
    k->Kid = first;
    first->Next = second;
    second->Parent = k;
  }
  return k;
}

// A composition; each [a,b] followed by a binary primitive becomes one step.
CNode* BuildCompose(Builder& b, Val* f, uint16_t depth, CNode* parent) {
  CNode* c = b.Make(KCompose, f, depth, parent);
  CNode** tail = &c->Kid;
  for (ListCell* e = f->List->Next; e; e = e->Next) {
    CNode* k = nullptr;
    CNode probe{};
    if (e->Next && IsPairConstruct(e->Val) && SetOp(&probe, e->Next->Val)) {
      k = b.Make(KPairOp, &e->Val, uint16_t(depth + 1), c);
      SetOp(k, e->Next->Val);
      BuildKids(b, k, e->Val.List->Next);
      k->Pure = b.Def && KidsPure(k);
      bool intConst = k->Pure && k->Kid->Next->K == KConst && k->Kid->Next->Const->Tag == INT;
      if (intConst) k->Index = k->Kid->Next->Const->Int;
      k->IdInt = intConst && k->Kid->K == KId;
      k->DirectPair = k->Pure && !k->IdInt && IsDirect(k->Kid) && IsDirect(k->Kid->Next);
      k->LengthInt = intConst && k->Family == OpCompare && k->Kid->K == KPrim && k->Kid->Prim == PrimLength;
      e = e->Next;
    } else if (e->Next && IsPrimNamed(e->Val, PrimDistl) && IsFormOf(e->Next->Val, FilterNode, 1)) {
      k = FuseSteps(b, KDistlFilter, e, uint16_t(depth + 1), c, nullptr);
      e = e->Next;
    } else if (e->Next && e->Next->Next && IsPrimNamed(e->Val, PrimTrans) && IsMapFold(e->Next)) {
      CNode* fold = FuseSteps(b, KMapFold, e->Next, uint16_t(depth + 1), nullptr, nullptr);
      k = FuseSteps(b, KTransFold, e, uint16_t(depth + 1), c, fold);
      e = e->Next->Next;
    } else if (IsMapFold(e)) {
      k = FuseSteps(b, KMapFold, e, uint16_t(depth + 1), c, nullptr);
      e = e->Next;
    } else {
      k = Build(b, &e->Val, uint16_t(depth + 1), c);
    }
    *tail = k;
    tail = &k->Next;
  }
  c->Pure = b.Def && KidsPure(c);
  return c;
}

// A form application whose head is the form node h, with n parameters.
CNode* BuildForm(Builder& b, Val* f, Node* h, uint16_t depth, CNode* parent) {
  if (h == ComposeNode) return BuildCompose(b, f, depth, parent);
  ListCell* funs = f->List->Next;
  int32_t n = ListLength(funs);
  Kind k = KWalk;
  if (h == ConstructNode) k = KConstruct;
  else if (h == ConstantNode && n == 1) k = KConst;
  else if ((h == SelectlNode || h == SelectrNode) && n == 1 && funs->Val.Tag == INT) k = KSelect;
  else if (h == IfNode && n == 3) k = KIf;
  else if (h == EachNode && n == 1) k = KEach;
  else if (h == FilterNode && n == 1) k = KFilter;
  else if (h == InsertrNode && n == 1) k = KInsertOp;
  else if (h == WhileNode && n == 2) k = KWhile;
  CNode* c = b.Make(k, f, depth, parent);
  switch (k) {
    case KConst:
      c->Const = &funs->Val;
      c->Pure = true;
      break;
    case KSelect:
      c->Index = funs->Val.Int;
      c->FromRight = h == SelectrNode;
      c->Pure = true;
      break;
    case KEach:
      if (SetOp(c, funs->Val)) c->K = KEachOp;
      else BuildKids(b, c, funs);
      break;
    case KInsertOp:
      if (SetOp(c, funs->Val)) break;
      c->K = KInsert;
      BuildKids(b, c, funs);
      break;
    case KConstruct:
      c->Index = n;
      BuildKids(b, c, funs);
      break;
    case KIf:
    case KFilter:
    case KWhile: {
      BuildKids(b, c, funs);
      if (b.Def && c->Kid->Pure) {
        // Pure evaluation writes no lines, so a one-step composition can
        // be looked through.
        CNode* p = c->Kid;
        if (p->K == KCompose && !p->Kid->Next) p = p->Kid;
        c->Fast = p;
      }
      break;
    }
    default: break;
  }
  return c;
}

CNode* Build(Builder& b, Val* f, uint16_t depth, CNode* parent) {
  StackProbe();
  if (f->Tag == NODE) {
    CNode* c = b.Make(KWalk, f, depth, parent);
    SetNamed(c, f->NodePtr);
    return c;
  }
  if (f->Tag != LIST || !f->List) return b.Make(KWalk, f, depth, parent);
  const Val& head = f->List->Val;
  if (head.Tag == STRING) {
    CNode* c = b.Make(KPath, f, depth, parent);
    c->Owner = b.Def;
    return c;
  }
  if (head.Tag == NODE && IsBuiltin(head.NodePtr) && HandlerOf(head.NodePtr->Def.Code).Form)
    return BuildForm(b, f, head.NodePtr, depth, parent);
  return b.Make(KWalk, f, depth, parent);
}

CompiledDef* Compile(Val* f) {
  Builder count;
  Build(count, f, 0, nullptr);
  size_t bytes = sizeof(CompiledDef) + size_t(count.Count) * sizeof(CNode);
  void* block = bytes <= CompiledBlockLimit ? AllocHostBlock(bytes) : nullptr;
  if (!block) return nullptr;
  Builder fill;
  fill.Def = static_cast<CompiledDef*>(block);
  fill.Free = reinterpret_cast<CNode*>(fill.Def + 1);
  *fill.Def = CompiledDef{nullptr, nullptr, false};
  fill.Def->Root = Build(fill, f, 0, nullptr);
  return fill.Def;
}

void FreeChain(CompiledDef* d) {
  while (d) {
    CompiledDef* older = d->Older;
    FreeHostBlock(d);
    d = older;
  }
}

void DropCompiled(Node* n) {
  FreeChain(n->Compiled);
  n->Compiled = nullptr;
}

// n's compiled definition made, or made again when a path in it has been
// bound; null when it cannot be allocated.
KEL_COLD CompiledDef* CompileAgain(Node* n) {
  CompiledDef* old = n->Compiled;
  CompiledDef* d = Compile(&n->Def);
  if (!d) {
    if (old) old->Stale = false;  // keep the old one rather than retry
    return old;
  }
  d->Older = old;
  n->Compiled = d;
  return d;
}

// The check made at every application inline, the compiling apart.
KEL_INLINE CompiledDef* CompiledFor(Node* n) {
  CompiledDef* old = n->Compiled;
  return old && !old->Stale ? old : CompileAgain(n);
}

// ---- running ----

void Run(CNode* c, Val& x);

KEL_INLINE bool HoldsRef(const Val& v) { return v.Tag == LIST || v.Tag == STRING || v.Tag == NODE; }

// x becomes r, a value holding no reference (a number or a boolean).
KEL_INLINE void SetImmediate(Val& x, const Val& r) {
  if (HoldsRef(x)) return RepObject(x, r);
  x = r;
}

// dst, empty, becomes a copy of v; a plain copy when v holds no reference.
KEL_INLINE void CopyVal(Val& dst, const Val& v) {
  if (HoldsRef(v)) return CopyObject(dst, v);
  dst = v;
}

// The walker applies c's expression at c's depth and writes its lines.
KEL_COLD void Walk(const CNode* c, Val& x) {
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + c->Depth);
  Apply(x, *c->Src);
  ApplyDepth = base;
}

KEL_COLD void ExitLine(Val& src, uint16_t depth, const Val& x) {
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + depth);
  TraceLine(src, x, "EXIT>  ");
  ApplyDepth = base;
}

// The EXIT> lines of c (unless written already) and of the nodes run in
// the same frame on the way to it from start, innermost first.
KEL_COLD void ExitChain(const CNode* c, const CNode* start, bool written, const Val& x) {
  if (!written) ExitLine(*c->Src, c->Depth, x);
  while (c != start) {
    c = c->Parent;
    ExitLine(*c->Src, c->Depth, x);
  }
}

KEL_INLINE void CallPrim(Node* fn, PrimHandler prim, int16_t param, uint16_t depth, Val& x) {
  CurrentFn = fn;
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + depth + 1);
  prim(x, param);
  ApplyDepth = base;
}

KEL_INLINE void RunDef(Node* n, Val& x) {
  CompiledDef* d = CompiledFor(n);
  if (!d) return Apply(x, n->Def);
  Run(d->Root, x);
}

// A user function's application; true when the walker made it (a
// definition still to load), which writes its own lines.
KEL_INLINE bool CallUser(const CNode* c, Val& x) {
  Node* n = c->Fn;
  CurrentFn = n;
  if (n->Def.Tag == BOTTOM) {
    Walk(c, x);
    return true;
  }
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + c->Depth + 1);
  RunUserDef(RunDef, n, x);
  ApplyDepth = base;
  return false;
}

// The cell of x that the selector c picks, or null.
KEL_INLINE ListCell* SelectCell(const CNode* c, const Val& x) {
  if (x.Tag != LIST) return nullptr;
  int64_t k = c->Index;
  if (c->FromRight) k = int64_t(ListLength(x.List)) - k + 1;
  if (k <= 0) return nullptr;
  ListCell* e = x.List;
  for (; e && k > 1; k--) e = e->Next;
  return e;
}

KEL_INLINE const Val* Select(const CNode* c, const Val& x) {
  const ListCell* e = SelectCell(c, x);
  return e ? &e->Val : nullptr;
}

// The value of k applied to x when it needs no application: x itself, a
// constant or a selected element, borrowed.
// A bottom is no value here: applications that meet it write lines.
KEL_INLINE const Val* Direct(const CNode* k, const Val& x) {
  const Val* v = nullptr;
  switch (k->K) {
    case KId: v = &x; break;
    case KConst: v = k->Const; break;
    case KSelect: v = Select(k, x); break;
    default: return nullptr;
  }
  return v && v->Tag != BOTTOM ? v : nullptr;
}

// The fused op on two values; false where the primitive would report, so
// that the caller builds the pair and lets the primitive do it.
KEL_INLINE bool Compute(const CNode* c, const Val& a, const Val& b, Val& r) {
  switch (c->Family) {
    case OpArith:
      if (a.Tag == INT && b.Tag == INT) {
        int32_t n = 0;
        if (PairArithInt(a.Int, b.Int, c->Param, n)) {
          r.Tag = INT;
          r.Int = n;
          return true;
        }
      }
      return PairArith(a, b, c->Param, r);
    case OpCompare: {
      int order = 0;
      if (a.Tag == INT && b.Tag == INT) order = CompareInts(a.Int, b.Int);
      else if (!(AtomTags >> a.Tag & 1) || !(AtomTags >> b.Tag & 1) || CompareAtoms(a, b, order))
        return false;
      r.Tag = BOOLEAN;
      r.Bool = OutcomeBit(c->Param, order);
      return true;
    }
    case OpEqual:
      r.Tag = BOOLEAN;
      r.Bool = int16_t(EqualObjects(a, b) ^ c->Param);
      return true;
  }
  return false;
}

// A pure node's value on x, when it is a number or a boolean and every
// step went through; false leaves nothing done.
bool PureImm(const CNode* k, const Val& x, Val& out);

// PureImm with [id,#k] | op on an integer tried first, without a call.
KEL_INLINE bool PureFast(const CNode* k, const Val& x, Val& out) {
  if (k->IdInt && x.Tag == INT) {
    if (k->Family == OpCompare) {
      out.Tag = BOOLEAN;
      out.Bool = OutcomeBit(k->Param, CompareInts(x.Int, k->Index));
      return true;
    }
    if (k->Family == OpArith && PairArithInt(x.Int, k->Index, k->Param, out.Int)) {
      out.Tag = INT;
      return true;
    }
  }
  return PureImm(k, x, out);
}

// PureFast with an op on two direct operands computed inline as well: for
// the predicates of the loops that test each element.
KEL_INLINE bool PureTestFast(const CNode* k, const Val& x, Val& out) {
  if (k->DirectPair) {
    const Val* a = Direct(k->Kid, x);
    const Val* b = a ? Direct(k->Kid->Next, x) : nullptr;
    return b && Compute(k, *a, *b, out);
  }
  return PureFast(k, x, out);
}

// [length,#k] | a comparison on a sequence: past k cells, any length
// compares with k as k + 1 does, so no more are counted.
KEL_COLD bool LengthCompare(const CNode* k, const ListCell* p, Val& out) {
  int64_t n = 0;
  for (; p && n <= k->Index; p = p->Next) n++;
  out.Tag = BOOLEAN;
  out.Bool = OutcomeBit(k->Param, (n > k->Index) - (n < k->Index));
  return true;
}

// An operand of a fused op: borrowed when direct, else computed into tmp.
KEL_INLINE const Val* PureOperand(const CNode* k, const Val& x, Val& tmp) {
  if (const Val* v = Direct(k, x)) return v;
  return k->Pure && PureFast(k, x, tmp) ? &tmp : nullptr;
}

// [a,b] | op on x without touching it, when a and b are pure.
KEL_INLINE bool PairOpDirect(const CNode* c, const Val& x, Val& r) {
  Val ta, tb;
  const Val* a = PureOperand(c->Kid, x, ta);
  if (!a) return false;
  const Val* b = PureOperand(c->Kid->Next, x, tb);
  return b && Compute(c, *a, *b, r);
}

// The pairs a fold takes its steps' values from: the elements of a list of
// pairs, or the elements of two rows side by side (their transpose).
struct FoldPairs {
  const ListCell* Rest;   // the list of pairs, or the first row
  const ListCell* Other;  // the second row
  bool Rows;

  // The next pair's two values; false when that element is no pair.
  bool Take(const Val*& a, const Val*& b) {
    if (Rows) {
      a = &Rest->Val;
      b = &Other->Val;
      Other = Other->Next;
    } else {
      const ListCell* p = Rest->Val.Tag == LIST ? Rest->Val.List : nullptr;
      if (!p || !p->Next || p->Next->Next) return false;
      a = &p->Val;
      b = &p->Next->Val;
    }
    Rest = Rest->Next;
    return true;
  }
};

// The fold on integers while every step stays one (an inner product of
// integers, mostly): plain 32-bit values, no tags.
bool FoldInts(const CNode* each, const CNode* insert, FoldPairs pairs, int32_t n, Val& out) {
  int32_t small[64];
  int32_t* values = n <= 64 ? small : static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(n)));
  if (!values) return false;
  bool ok = true;
  int32_t acc = 0;  // ends as the last element's value
  for (int32_t i = 0; i < n && ok; i++) {
    const Val* a = nullptr;
    const Val* b = nullptr;
    ok = pairs.Take(a, b) && a->Tag == INT && b->Tag == INT && PairArithInt(a->Int, b->Int, each->Param, acc);
    values[i] = acc;
  }
  for (int32_t i = n - 2; i >= 0 && ok; i--) ok = PairArithInt(values[i], acc, insert->Param, acc);
  if (values != small) std::free(values);
  if (!ok) return false;
  out.Tag = INT;
  out.Int = acc;
  return true;
}

// EACH op END | INSERT op2 END on n pairs, n at least 1, with no sequence
// of results in between; false when any step would not compute.
bool Fold(const CNode* each, const CNode* insert, FoldPairs pairs, int32_t n, Val& out) {
  if (each->Family == OpArith && insert->Family == OpArith && FoldInts(each, insert, pairs, n, out))
    return true;
  Val small[64];
  Val* values = n <= 64 ? small : static_cast<Val*>(std::malloc(sizeof(Val) * size_t(n)));
  if (!values) return false;
  bool ok = true;
  for (int32_t i = 0; i < n && ok; i++) {
    const Val* a = nullptr;
    const Val* b = nullptr;
    ok = pairs.Take(a, b) && Compute(each, *a, *b, values[i]);
  }
  Val acc;
  if (ok) acc = values[n - 1];
  for (int32_t i = n - 2; i >= 0 && ok; i--) {
    Val r;
    ok = Compute(insert, values[i], acc, r);
    acc = r;
  }
  if (values != small) std::free(values);
  if (ok) out = acc;
  return ok;
}

// The fold on a sequence of numeric pairs.
bool MapFold(const CNode* c, const Val& x, Val& out) {
  if (x.Tag != LIST || !x.List) return false;
  return Fold(c->Kid, c->Kid->Next, FoldPairs{x.List, nullptr, false}, ListLength(x.List), out);
}

// trans followed by the fold, on a pair of rows of one length: the fold
// takes the rows' elements side by side, with no transpose built.
KEL_COLD bool TransFold(const CNode* c, const Val& x, Val& out) {
  if (!IsPair(x, SeqTag, SeqTag)) return false;
  const ListCell* r1 = x.List->Val.List;
  const ListCell* r2 = x.List->Next->Val.List;
  int32_t n = ListLength(r1);
  if (n == 0 || ListLength(r2) != n) return false;
  const CNode* fold = c->Kid->Next;
  return Fold(fold->Kid, fold->Kid->Next, FoldPairs{r1, r2, true}, n, out);
}

bool PureImm(const CNode* k, const Val& x, Val& out) {
  StackProbe();
  switch (k->K) {
    case KPrim: return PureTest(k, x, out);
    case KPairOp:
      if (k->LengthInt && x.Tag == LIST) return LengthCompare(k, x.List, out);
      return PairOpDirect(k, x, out);
    case KMapFold: return MapFold(k, x, out);
    case KCompose: {
      const CNode* s = k->Kid;
      if (!PureFast(s, x, out)) return false;
      for (s = s->Next; s; s = s->Next) {
        Val in = out;
        if (!PureFast(s, in, out)) return false;
      }
      return true;
    }
    default: {
      const Val* v = Direct(k, x);
      if (!v || HoldsRef(*v)) return false;
      out = *v;
      return true;
    }
  }
}

void RunDistlFilter(CNode* c, Val& x);
void RunTransFold(CNode* c, Val& x);
void RunSteps(CNode* c, Val& x);

// Nodes standing for two steps or more of a composition.
KEL_INLINE bool IsFused(Kind k) { return k == KMapFold || k == KTransFold || k == KDistlFilter; }

// One step of a composition short of the last: calls without a frame of
// Run's, so that a recursive definition costs one frame per level.
KEL_INLINE void RunStep(CNode* k, Val& x) {
  if (k->K == KUser) {
    if (!CallUser(k, x) && x.Tag == BOTTOM) ExitLine(*k->Src, k->Depth, x);
  } else if (k->K == KPrim) {
    CallPrim(k->Fn, k->Prim, k->Param, k->Depth, x);
    if (x.Tag == BOTTOM) ExitLine(*k->Src, k->Depth, x);
  } else if (k->Pure) {
    Val r;
    if (PureFast(k, x, r)) SetImmediate(x, r);
    else Run(k, x);
  } else if (k->K == KDistlFilter) {
    RunDistlFilter(k, x);
  } else if (k->K == KTransFold) {
    RunTransFold(k, x);
  } else {
    Run(k, x);
  }
}

// The value of k applied to x: borrowed when direct, else k run on a copy
// of x held in tmp.
const Val* Operand(CNode* k, const Val& x, Val& tmp) {
  if (const Val* v = PureOperand(k, x, tmp)) return v;
  CopyVal(tmp, x);
  if (k->K != KCompose) {
    Run(k, tmp);
    return &tmp;
  }
  // A composition's steps without a frame of Run's (x is no bottom).
  for (CNode* s = k->Kid; s && tmp.Tag != BOTTOM; s = s->Next) RunStep(s, tmp);
  if (tmp.Tag == BOTTOM) ExitLine(*k->Src, k->Depth, tmp);
  return &tmp;
}

KEL_INLINE void Release(Val& v) {
  if (HoldsRef(v)) RepTag(v, BOTTOM);
}

// The primitive applied to the pair <a,b> as the walker builds it: it
// reports what the fused path would not compute.
KEL_COLD void OpOnPair(const CNode* c, Val& x, const Val& a, const Val& b) {
  ListCell* pair = nullptr;
  NewCells(&pair, 2);
  if (!ErrorFlag) {
    CopyObject(pair->Val, a);
    CopyObject(pair->Next->Val, b);
    RepTag(x, LIST);
    x.List = pair;
  }
  CallPrim(c->Fn, c->Prim, c->Param, c->Depth, x);
  if (x.Tag == BOTTOM) ExitLine(*c->OpSrc, c->Depth, x);
}

// [a,b] | op: writes the lines of the construction or of op itself.
KEL_COLD void RunPairOp(CNode* c, Val& x) {
  Val r;
  if (c->Pure && PairOpDirect(c, x, r)) return SetImmediate(x, r);
  Val ta, tb;
  const Val* a = Operand(c->Kid, x, ta);
  const Val* b = &x;  // what the walker's second element holds if it stops here
  if (!ErrorFlag) {
    if (a->Tag == BOTTOM) {
      RepTag(x, BOTTOM);
      return ExitLine(*c->Src, c->Depth, x);
    }
    b = Operand(c->Kid->Next, x, tb);
    if (!ErrorFlag && b->Tag == BOTTOM) {
      Release(ta);
      RepTag(x, BOTTOM);
      return ExitLine(*c->Src, c->Depth, x);
    }
  }
  if (Compute(c, *a, *b, r)) SetImmediate(x, r);
  else OpOnPair(c, x, *a, *b);
  Release(ta);
  Release(tb);
}

// The predicate of c applied to a copy of x.
KEL_COLD int TestOnCopy(const CNode* c, const Val& x, Node* form) {
  Val t;
  CopyObject(t, x);
  Run(c->Kid, t);
  if (t.Tag != BOOLEAN) {
    FormError(t, "non-boolean predicate", form, c->Src->List->Next);
    return -1;
  }
  return IsTrue(t);
}

// The predicate of c (an IF, FILTER or WHILE of the form node `form`) on
// x, borrowed where it can be: 1 true, 0 false, -1 after the report of a
// result that is no boolean.
KEL_INLINE int Test(const CNode* c, const Val& x, Node* form) {
  Val r;
  if (c->Fast && PureFast(c->Fast, x, r) && r.Tag == BOOLEAN) return IsTrue(r);
  return TestOnCopy(c, x, form);
}

// Test for FILTER's elements, with an op on two direct operands inline.
KEL_INLINE int TestElement(const CNode* c, const Val& x) {
  Val r;
  if (c->Fast && PureTestFast(c->Fast, x, r) && r.Tag == BOOLEAN) return IsTrue(r);
  return TestOnCopy(c, x, FilterNode);
}

KEL_COLD void RunConstruct(CNode* c, Val& x) {
  ListCell* list = nullptr;
  NewCells(&list, c->Index);
  if (ErrorFlag) return DelLPtr(list);
  ListCell* e = list;
  for (CNode* k = c->Kid; k; k = k->Next, e = e->Next) {
    bool last = !k->Next;
    if (last && k->K == KId) {
      e->Val = x;
      x.Tag = BOTTOM;
    } else if (const Val* v = Direct(k, x)) {
      CopyVal(e->Val, *v);
    } else if (!k->Pure || !PureFast(k, x, e->Val)) {
      // The last element takes the argument itself.
      if (last) {
        e->Val = x;
        x.Tag = BOTTOM;
      } else {
        CopyObject(e->Val, x);
      }
      Run(k, e->Val);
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

// EACH's argument made private, so that its elements can be replaced in
// place; false when there is nothing to do (the walker has reported a
// non-sequence, or cells ran out), with written telling which.
bool PrivateSequence(const CNode* c, Val& x, bool& written) {
  written = x.Tag != LIST;
  if (written) {
    Walk(c, x);
    return false;
  }
  UnshareSpine(&x.List);
  if (!ErrorFlag) return true;
  RepTag(x, BOTTOM);
  return false;
}

// When the element at *slot holds the one reference to a list whose cells
// are private up to the one the selector k picks, that cell takes the
// element's place in the spine, so a list keeps the cells of its elements
// (and where they lie); the element's cell and the cells before the one
// picked are given back together. True when done so.
bool TakeSelectedCell(const CNode* k, ListCell** slot) {
  ListCell* e = *slot;
  ListCell* s = SelectCell(k, e->Val);
  if (!s || s->Val.Tag == BOTTOM) return false;
  ListCell* before = nullptr;  // the cell before s
  for (ListCell* q = e->Val.List; q->Refs == 1; before = q, q = q->Next) {
    if (q != s) continue;
    ListCell* rest = s->Next;
    s->Next = e->Next;
    *slot = s;
    e->Next = before ? e->Val.List : nullptr;
    if (before) before->Next = nullptr;
    e->Val.Tag = BOTTOM;
    DelLPtr(e);
    DelLPtr(rest);
    return true;
  }
  return false;
}

// EACH of a constant or a selector, in one walk: each element is replaced
// in place as it is reached, and the list is made private from its first
// shared cell on when the walk gets there. A step that reports makes the
// rest private first, so that running out of cells is reported before it,
// as when the whole list is made private at the start.
void RunEachDirect(CNode* c, Val& x) {
  for (ListCell** slot = &x.List; *slot; slot = &(*slot)->Next) {
    if ((*slot)->Refs != 1) UnshareSpine(slot);
    if (ErrorFlag) return RepTag(x, BOTTOM);
    ListCell* e = *slot;
    if (c->Kid->K == KSelect && TakeSelectedCell(c->Kid, slot)) continue;
    if (const Val* v = Direct(c->Kid, e->Val)) {
      RepObject(e->Val, *v);
      continue;
    }
    UnshareSpine(&e->Next);
    if (ErrorFlag) return RepTag(x, BOTTOM);
    RunStep(c->Kid, e->Val);
    if (e->Val.Tag == BOTTOM) return RepTag(x, BOTTOM);
  }
}

// EACH f END; true when the walker made the report.
KEL_COLD bool RunEach(CNode* c, Val& x) {
  if (x.Tag == LIST && (c->Kid->K == KConst || c->Kid->K == KSelect)) {
    RunEachDirect(c, x);
    return false;
  }
  bool written = false;
  if (!PrivateSequence(c, x, written)) return written;
  for (ListCell* e = x.List; e; e = e->Next) {
    RunStep(c->Kid, e->Val);
    if (e->Val.Tag == BOTTOM) {
      RepTag(x, BOTTOM);
      break;
    }
  }
  return false;
}

// EACH op END: op on each pair in place.
KEL_COLD bool RunEachOp(CNode* c, Val& x) {
  bool written = false;
  if (!PrivateSequence(c, x, written)) return written;
  for (ListCell* e = x.List; e; e = e->Next) {
    Val r;
    ListCell* p = e->Val.Tag == LIST ? e->Val.List : nullptr;
    if (p && p->Next && !p->Next->Next && Compute(c, p->Val, p->Next->Val, r)) {
      e->Val = r;
      DelLPtr(p);
      continue;
    }
    if (InterruptCount != 0) {
      RepTag(x, BOTTOM);
      break;
    }
    CallPrim(c->Fn, c->Prim, c->Param, uint16_t(c->Depth + 1), e->Val);
    if (e->Val.Tag == BOTTOM) {
      ExitLine(*c->OpSrc, uint16_t(c->Depth + 1), e->Val);
      RepTag(x, BOTTOM);
      break;
    }
  }
  return false;
}

// FILTER over the cells from e on, which the list shares with others:
// each element kept is copied into a cell of its own, linked at *tail.
// False when the predicate reported or cells ran out.
bool FilterCopies(const CNode* c, const ListCell* e, ListCell** tail) {
  for (; e; e = e->Next) {
    int keep = TestElement(c, e->Val);
    if (keep < 0) return false;
    if (!keep) continue;
    NewCells(tail, 1);
    if (ErrorFlag) return false;
    CopyObject((*tail)->Val, e->Val);
    tail = &(*tail)->Next;
  }
  return true;
}

// FILTER: the list's own cells are kept in place while they are private,
// and the cells dropped are given back together, in list order, at the end,
// as releasing the whole list would, so the free list stays in the order
// cells are taken in. From the first shared cell on, the kept elements are
// copied.
KEL_COLD bool RunFilter(CNode* c, Val& x) {
  if (x.Tag != LIST) {
    Walk(c, x);
    return true;
  }
  ListCell* dropped = nullptr;
  ListCell** dropTail = &dropped;
  ListCell** tail = &x.List;
  ListCell* e = x.List;
  for (; e && e->Refs == 1; e = *tail) {
    int keep = TestElement(c, e->Val);
    if (keep < 0) break;
    if (keep) {
      tail = &e->Next;
      continue;
    }
    *tail = e->Next;
    *dropTail = e;
    dropTail = &e->Next;
  }
  *dropTail = nullptr;
  DelLPtr(dropped);
  bool ok = e == nullptr;
  if (e && e->Refs != 1) {
    // The shared rest: *tail holds the one reference to it there is.
    *tail = nullptr;
    ok = FilterCopies(c, e, tail);
    DelLPtr(e);
  }
  if (!ok) RepTag(x, BOTTOM);
  return false;
}

// The tests of DistlFilter, one byte per element; kept from one use to the
// next, since a pure test never comes back to DistlFilter.
uint8_t* KeepBytes = nullptr;
size_t KeepRoom = 0;

// Room for n bytes of tests; false when it cannot be had.
bool GrowKeep(int32_t n) {
  if (size_t(n) <= KeepRoom) return true;
  size_t room = KeepRoom ? 2 * KeepRoom : 256;
  void* p = std::realloc(KeepBytes, room);
  if (!p) return false;
  KeepBytes = static_cast<uint8_t*>(p);
  KeepRoom = room;
  return true;
}

// distl | FILTER p END with p pure, on a pair <x, s>: p is tried on each
// pair <x, e> made up on the stack, and only the pairs kept are built.
// False, with x untouched, when p cannot be had so for every element, or
// the cells cannot: then the two steps run as they are written.
bool DistlFilter(const CNode* c, Val& x) {
  const CNode* p = c->Kid->Next->Fast;
  if (!p || InterruptCount != 0 || !IsPair(x, AnyTag, SeqTag)) return false;
  ListCell second{};
  ListCell first{x.List->Val, &second, 1};
  Val pair;
  pair.Tag = LIST;
  pair.List = &first;
  // One walk finds the tests, the length and the first shared cell.
  int32_t n = 0;
  int32_t own = -1;
  for (const ListCell* e = x.List->Next->Val.List; e; e = e->Next, n++) {
    if (!GrowKeep(n + 1)) return false;
    if (own < 0 && e->Refs != 1) own = n;
    second.Val = e->Val;
    Val r;
    if (!PureTestFast(p, pair, r) || r.Tag != BOOLEAN) return false;
    KeepBytes[n] = uint8_t(IsTrue(r));
  }
  if (own < 0) own = n;
  if (!DistlKept(x, KeepBytes, n, own)) return false;
  if (ErrorFlag) RepTag(x, BOTTOM);
  return true;
}

// A fused node that gave up: its two steps as they are written.
KEL_COLD void RunSteps(CNode* c, Val& x) {
  RunStep(c->Kid, x);
  if (x.Tag != BOTTOM) RunStep(c->Kid->Next, x);
}

KEL_COLD void RunTransFold(CNode* c, Val& x) {
  Val r;
  if (TransFold(c, x, r)) return SetImmediate(x, r);
  RunSteps(c, x);
}

KEL_COLD void RunDistlFilter(CNode* c, Val& x) {
  if (!DistlFilter(c, x)) RunSteps(c, x);
}

// INSERT op END, folded from the right on the values; a step op would
// report is made on its pair by the primitive.
KEL_COLD bool RunInsertOp(CNode* c, Val& x) {
  if (x.Tag != LIST || !x.List) {
    Walk(c, x);
    return true;
  }
  int32_t n = ListLength(x.List);
  const Val* small[64];
  const Val** vals = n <= 64 ? small : static_cast<const Val**>(std::malloc(sizeof(Val*) * size_t(n)));
  if (!vals) {
    Walk(c, x);
    return true;
  }
  int32_t i = 0;
  const Val* last = nullptr;
  for (ListCell* e = x.List; e; e = e->Next) last = vals[i++] = &e->Val;
  uint16_t opDepth = uint16_t(c->Depth + 1);
  Val acc;
  CopyVal(acc, *last);
  for (i = n - 2; i >= 0 && acc.Tag != BOTTOM; i--) {
    Val r;
    if (Compute(c, *vals[i], acc, r)) {
      SetImmediate(acc, r);
      continue;
    }
    if (InterruptCount != 0) {
      RepTag(acc, BOTTOM);
      break;
    }
    ListCell* pair = nullptr;
    NewCells(&pair, 2);
    if (ErrorFlag) {
      RepTag(acc, BOTTOM);
      break;
    }
    CopyObject(pair->Val, *vals[i]);
    pair->Next->Val = acc;
    acc.Tag = LIST;
    acc.List = pair;
    CallPrim(c->Fn, c->Prim, c->Param, opDepth, acc);
    if (acc.Tag == BOTTOM) ExitLine(*c->OpSrc, opDepth, acc);
  }
  if (vals != small) std::free(vals);
  Val old = x;
  x = acc;
  RepTag(old, BOTTOM);
  return false;
}

void CompiledStep(Val& v, void* k) { RunStep(static_cast<CNode*>(k), v); }

KEL_COLD void RunInsert(CNode* c, Val& x) {
  RInsertSteps(x, c->Src->List->Next, CompiledStep, c->Kid);
}

KEL_COLD void RunWhile(CNode* c, Val& x) {
  CNode* pred = c->Kid;
  CNode* body = pred->Next;
  while (x.Tag != BOTTOM) {
    if (InterruptCount != 0) return RepTag(x, BOTTOM);
    int test = Test(c, x, WhileNode);
    if (test < 0) return RepTag(x, BOTTOM);
    if (!test) return;
    Run(body, x);
  }
}

// A pure node's value replaces x when it can be had that way.
KEL_INLINE bool RunPure(const CNode* c, Val& x) {
  Val r;
  if (!PureFast(c, x, r)) return false;
  SetImmediate(x, r);
  return true;
}

// A fused node; its runs write all their own EXIT> lines.
KEL_COLD void RunFused(CNode* c, Val& x) {
  if (c->K == KDistlFilter) RunDistlFilter(c, x);
  else if (c->K == KTransFold) RunTransFold(c, x);
  else RunSteps(c, x);
}

// A path the walker has bound by now becomes the call of its node, and the
// definition holding it is compiled again at its next application.
KEL_COLD bool Rebind(CNode* c) {
  if (c->Src->Tag != NODE) return false;
  SetNamed(c, c->Src->NodePtr);
  if (c->Owner) c->Owner->Stale = true;
  return true;
}

// Applies c to x; IF and the last step of a composition go on in the same
// frame, and their EXIT> lines are written on the way out.
void Run(CNode* c, Val& x) {
  CNode* const start = c;
  bool written = false;
  for (;;) {
    StackProbe();
    if (EvalStopped() || x.Tag == BOTTOM) {
      // A fused node's expression is only its first step's.
      if (IsFused(c->K)) RunSteps(c, x);
      else Walk(c, x);
      written = true;
      break;
    }
  // IF and compositions go on here: the frame is the same, x is no bottom,
  // and an interrupt is seen at the next application that has a frame.
  next:
    if (c->Pure && RunPure(c, x)) break;
    switch (c->K) {
      case KWalk:
        Walk(c, x);
        written = true;
        break;
      case KPath:
        if (Rebind(c)) continue;
        Walk(c, x);
        Rebind(c);
        written = true;
        break;
      case KUser: written = CallUser(c, x); break;
      case KPrim: CallPrim(c->Fn, c->Prim, c->Param, c->Depth, x); break;
      case KId: break;
      case KConst: RepObject(x, *c->Const); break;
      case KSelect:
        if (const Val* e = Select(c, x)) {
          RepObject(x, *e);
        } else {
          Walk(c, x);
          written = true;
        }
        break;
      case KCompose: {
        CNode* k = c->Kid;
        if (!k) break;
        for (; k->Next && x.Tag != BOTTOM; k = k->Next) RunStep(k, x);
        if (x.Tag == BOTTOM) break;
        c = k;
        goto next;
      }
      case KConstruct: RunConstruct(c, x); break;
      case KIf: {
        int test = Test(c, x, IfNode);
        if (test < 0) {
          RepTag(x, BOTTOM);
          break;
        }
        c = test ? c->Kid->Next : c->Kid->Next->Next;
        goto next;
      }
      case KEach: written = RunEach(c, x); break;
      case KEachOp: written = RunEachOp(c, x); break;
      case KFilter: written = RunFilter(c, x); break;
      case KInsert: RunInsert(c, x); break;
      case KInsertOp: written = RunInsertOp(c, x); break;
      case KWhile: RunWhile(c, x); break;
      case KPairOp:
        RunPairOp(c, x);
        written = true;
        break;
      case KDistlFilter:
      case KTransFold:
      case KMapFold:
        RunFused(c, x);
        written = true;
        break;
    }
    break;
  }
  EndIfRanOut(x);
  if (x.Tag == BOTTOM) ExitChain(c, start, written, x);
}

bool EngineOff() { return WalkerOnly || TracedFuncs != 0 || TraceFlag != 0; }
}  // namespace

void InitCompile() {
  const char* walker = std::getenv("KEL_WALKER");
  WalkerOnly = walker && std::strcmp(walker, "1") == 0;
  DropCompiledHook = DropCompiled;
}

void ApplyDef(Node* n, Val& x) {
  if (EngineOff()) return Apply(x, n->Def);
  RunDef(n, x);
}

void ApplyExpr(Val& x, Val& f) {
  if (EngineOff() || f.Tag != LIST) return Apply(x, f);
  CompiledDef* d = Compile(&f);
  if (!d) return Apply(x, f);
  Run(d->Root, x);
  FreeChain(d);
}

