// Lowering: a function expression becomes one block of nodes. Every choice
// of a node's kind and of its operands' shapes is made here, once, by the
// few rules below; running never looks at the expression's spelling again.
//
// Names: a path that names an existing function node is bound here, so a
// definition runs compiled from its first application. The expression is
// left as it is until the node first applies it, when it is bound in place
// as the walker binds it (printed forms stay the walker's). A path no node
// answers yet stays a KPath: the walker binds it (making its nodes), and the
// definition is compiled again at its next application.
//
// Read-only nodes: constants, selectors, the read-only primitives, calls
// of user functions whose definitions are read-only (compiled first for
// this; a recursion is never read-only), and compositions, binary nodes
// and IFs made only of such nodes; a composition may hold one construction
// of read-only elements before its last step. Borrowed
// evaluation (eval/borrow.cpp) computes them without taking the argument.
#include <cassert>
#include <cstdlib>

#include "eval/applydef.h"
#include "eval/code.h"
#include "eval/compile.h"
#include "eval/nodes.h"
#include "interp/stack.h"
#include "prims/arith.h"
#include "prims/logic.h"
#include "prims/seq.h"
#include "storage/ceiling.h"
#include "tree/forms.h"

size_t CompiledBlockLimit = SIZE_MAX;
uint32_t LoweringEpoch = 1;
uint32_t BlocksMade = 0;

namespace {
// The function node a path names now, found without making any node or
// reading any directory; null when there is none yet.
Node* LookUp(const ListCell* path) {
  Node* cur = RootNode;
  for (const ListCell* c = path; c; c = c->Next) {
    if (c->Val.Tag != STRING || cur->Type != NodeDir) return nullptr;
    Node* next = FindChild(cur, c->Val.String);
    if (!next || (c->Next && next->Type != NodeDir)) return nullptr;
    cur = next;
  }
  return cur->Type == NodeFunc ? cur : nullptr;
}

bool IsPathExpr(const Val& f) { return f.Tag == LIST && f.List && f.List->Val.Tag == STRING; }

// The function node an expression names (a bound name or a path), or null.
Node* Named(const Val& f) {
  if (f.Tag == NODE) return IsFunc(f.NodePtr) ? f.NodePtr : nullptr;
  return IsPathExpr(f) ? LookUp(f.List) : nullptr;
}

// The built-in form an expression applies, or null.
Node* FormOf(const Val& f) {
  if (f.Tag != LIST || !f.List) return nullptr;
  const Val& head = f.List->Val;
  if (head.Tag != NODE || !IsBuiltin(head.NodePtr)) return nullptr;
  return HandlerOf(head.NodePtr->Def.Code).Form ? head.NodePtr : nullptr;
}

// The built-in node f names, or null; and its primitive.
Node* BuiltinNamed(const Val& f) {
  Node* n = Named(f);
  return n && IsBuiltin(n) ? n : nullptr;
}
PrimHandler PrimNamed(const Val& f) {
  Node* n = BuiltinNamed(f);
  return n ? HandlerOf(n->Def.Code).Prim : nullptr;
}

// A pair primitive with a two-value form, named by f.
Node* PairOp(const Val& f) {
  Node* n = BuiltinNamed(f);
  PrimHandler prim = n ? HandlerOf(n->Def.Code).Prim : nullptr;
  return prim && PeekOf(prim) >= FirstPairPeek ? n : nullptr;
}

// The step at e is [a,b] followed by a pair primitive: one binary node.
bool IsBinaryAt(const ListCell* e) {
  if (!e->Next || FormOf(e->Val) != ConstructNode) return false;
  return ListLength(e->Val.List->Next) == 2 && PairOp(e->Next->Val);
}

bool IsFormAt(const Val& f, Node* form) { return FormOf(f) == form && ListLength(f.List->Next) == 1; }

// Whether f is tl, tlr, or a composition of them: a row that trims a
// sequence at its ends.
bool IsTrim(const Val& f) {
  auto trims = [](const Val& g) {
    PrimHandler prim = PrimNamed(g);
    return prim == PrimTl || prim == PrimTlr;
  };
  if (trims(f)) return true;
  if (FormOf(f) != ComposeNode || !f.List->Next) return false;
  for (const ListCell* e = f.List->Next; e; e = e->Next)
    if (!trims(e->Val)) return false;
  return true;
}

// Whether the steps at e are [r1, r2] | trans with rows that trim the
// argument: trans's rows are then walked in the argument itself.
bool TrimRowsAt(const ListCell* e) {
  if (!e->Next || FormOf(e->Val) != ConstructNode || PrimNamed(e->Next->Val) != PrimTrans) return false;
  const ListCell* rows = e->Val.List->Next;
  return ListLength(rows) == 2 && IsTrim(rows->Val) && IsTrim(rows->Next->Val);
}

// The number of steps from e on that make a pipe (see eval/nodes.h), or 0.
// A source is trans (with the construction of its rows where they trim the
// argument), distl or distr; the steps EACH and FILTER; the end INSERT,
// length, sum, all or any, else the sequence is rebuilt. A pipe has a
// source or an end.
int64_t PipeAt(const ListCell* e) {
  int64_t n = 0;
  const ListCell* s = e;
  if (TrimRowsAt(s)) {
    s = s->Next;
    n++;
  }
  PrimHandler prim = PrimNamed(s->Val);
  if (prim == PrimTrans || prim == PrimDistl || prim == PrimDistr) {
    s = s->Next;
    n++;
  }
  int64_t steps = 0;
  for (; s && (IsFormAt(s->Val, EachNode) || IsFormAt(s->Val, FilterNode)); s = s->Next) steps++;
  PrimHandler last = s ? PrimNamed(s->Val) : nullptr;
  bool end = s && (IsFormAt(s->Val, InsertrNode) || last == PrimLength || last == PrimSum || last == PrimAllAny);
  if (steps == 0 || (n == 0 && !end)) return 0;
  return n + steps + (end ? 1 : 0);
}

// The kind of node for a form application with the parameters funs.
Kind FormKind(Node* h, const ListCell* funs) {
  int32_t n = ListLength(funs);
  if (h == ComposeNode) return KCompose;
  if (h == ConstructNode) return KConstruct;
  if (h == ConstantNode && n == 1) return KConst;
  if ((h == SelectlNode || h == SelectrNode) && n == 1 && funs->Val.Tag == INT) return KSelect;
  if (h == IfNode && n == 3) return KIf;
  if (h == EachNode && n == 1) return KEach;
  if (h == FilterNode && n == 1) return KFilter;
  if (h == InsertrNode && n == 1) return KInsert;
  if (h == WhileNode && n == 2) return KWhile;
  return KWalk;
}

bool HasKids(Kind k) { return k != KWalk && k != KConst && k != KSelect; }

// The nodes an expression lowers to, counted by the same rules Build uses.
int64_t CountNodes(const Val& f) {
  StackProbe();
  Node* h = FormOf(f);
  if (!h) return 1;
  const ListCell* funs = f.List->Next;
  Kind k = FormKind(h, funs);
  if (!HasKids(k)) return 1;
  int64_t n = 1;
  for (const ListCell* e = funs; e; e = e->Next) {
    if (int64_t m = k == KCompose ? PipeAt(e) : 0) {
      n++;
      for (int64_t j = 0; j < m; j++) {
        n += CountNodes(e->Val);
        if (j + 1 < m) e = e->Next;
      }
      continue;
    }
    if (k == KCompose && IsBinaryAt(e)) {
      n += 1 + CountNodes(e->Val.List->Next->Val) + CountNodes(e->Val.List->Next->Next->Val);
      e = e->Next;
      continue;
    }
    n += CountNodes(e->Val);
  }
  return n;
}

struct Builder {
  CompiledDef* Def;
  CNode* Free;
  CNode* End;

  CNode* Take(int64_t n) {
    assert(Free + n <= End && "lowering makes no more nodes than it counted");
    CNode* c = Free;
    Free += n;
    return c;
  }
};

void Build(Builder& b, Val* f, uint16_t depth, CNode* c);

// c, read-only when all its kids are.
void MarkReadOnlyKids(CNode* c) {
  for (int64_t i = 0; i < Count(c); i++)
    if (!IsReadOnly(&c->Kids[i])) return;
  c->Bits |= ReadOnlyBit;
}

// A composition, read-only when all its steps are, but for one
// construction of read-only elements short of the last step: borrowed
// evaluation makes that one up on the stack, and what follows reads it.
void MarkReadOnlyCompose(CNode* c) {
  CNode* stacked = nullptr;
  for (int64_t i = 0; i < c->Index; i++) {
    CNode* k = &c->Kids[i];
    if (IsReadOnly(k)) continue;
    bool stackable = k->K == KConstruct && i + 1 < c->Index && k->Index <= StackCells && !stacked;
    for (int64_t j = 0; stackable && j < k->Index; j++) stackable = IsReadOnly(&k->Kids[j]);
    if (!stackable) return;
    stacked = k;
  }
  if (stacked) {
    stacked->Bits |= StackBit;
    c->Bits |= StackBit;
  }
  c->Bits |= ReadOnlyBit;
}

// The number of tl steps that b starts with.
int64_t LeadingTails(const CNode* b) {
  int64_t n = 0;
  const CNode* steps = StepsOf(b, n);
  int64_t k = 0;
  while (k < n && steps[k].K == KPrim && steps[k].Prim == PrimTl) k++;
  return k;
}

// Whether the first step of a (a itself where it is no composition) picks
// only elements among the first k of its argument, each once, and constants:
// a selector, or a construction of them with a selector in it.
bool PicksAmongFirst(const CNode* a, int64_t k) {
  const CNode* first = a->K == KCompose ? (a->Index > 1 ? a->Kids : nullptr) : a;
  if (!first) return false;
  auto picks = [k](const CNode* s) { return SelectsLeft(s) && s->Index >= 1 && s->Index <= k; };
  if (first->K != KConstruct) return picks(first) && first != a;
  uint32_t seen = 0;
  for (int64_t i = 0; i < first->Index; i++) {
    const CNode* s = &first->Kids[i];
    if (s->K == KConst) continue;
    if (!picks(s) || s->Index > 31 || (seen >> s->Index & 1)) return false;
    seen |= uint32_t(1) << s->Index;
  }
  return seen != 0;
}

// Whether k is the selector j, from the left.
bool PicksLeft(const CNode* k, int64_t j) { return SelectsLeft(k) && k->Index == j; }
// Whether k is the path s | i of selectors from the left.
bool PicksPath(const CNode* k, int64_t s, int64_t i) {
  return k->K == KCompose && k->Index == 2 && PicksLeft(&k->Kids[0], s) && PicksLeft(&k->Kids[1], i);
}

// Marks construction c (SlotBit) where it is its argument's element s with
// one element replaced by a call on the argument whose element s is that
// element: [[1 | 1, 2] | f, 1 | 2, 1 | 3], the step of a recursion down a
// tree <left, key, right> with the argument <tree, key>.
void MarkSlot(CNode* c) {
  int64_t n = Count(c);
  int64_t call = -1;
  for (int64_t i = 0; i < n; i++) {
    const CNode* k = &c->Kids[i];
    if (k->K != KCompose || k->Index < 2 || k->Kids->K != KConstruct) continue;
    if (call >= 0) return;
    call = i;
  }
  if (call < 0 || n > 127) return;
  const CNode* arg = c->Kids[call].Kids;
  int64_t s = 0;
  for (int64_t j = 1; j <= Count(arg); j++) {
    const CNode* a = &arg->Kids[j - 1];
    if (PicksLeft(a, j)) continue;
    if (s || j > 255 || !PicksPath(a, j, call + 1)) return;
    s = j;
  }
  if (!s) return;
  for (int64_t i = 0; i < n; i++)
    if (i != call && !PicksPath(&c->Kids[i], s, i + 1)) return;
  c->Bits |= SlotBit;
  c->Param = int16_t(s | (call + 1) << 8);
}

// [a,b] | op at e, one step of a composition at depth.
void BuildBinary(Builder& b, ListCell* e, uint16_t depth, CNode* c) {
  Val& op = e->Next->Val;
  Node* n = PairOp(op);
  c->K = KBinary;
  c->Fn = n;
  c->Param = n->Def.Code.Param;
  c->Peek = PeekOf(HandlerOf(n->Def.Code).Prim);
  if (op.Tag != NODE) c->Bits |= UnboundBit;
  c->Kids = b.Take(2);
  ListCell* ab = e->Val.List->Next;
  Build(b, &ab->Val, uint16_t(depth + 1), &c->Kids[0]);
  Build(b, &ab->Next->Val, uint16_t(depth + 1), &c->Kids[1]);
  if (IsReadOnlyPeek(c->Peek)) MarkReadOnlyKids(c);
  if (c->Peek == PApndl) c->Bits |= ApndlBit;
  if (PicksAmongFirst(&c->Kids[0], LeadingTails(&c->Kids[1]))) c->Bits |= TakesBit;
}

void BuildCompose(Builder& b, ListCell* funs, CNode* c) {
  int64_t n = 0;
  for (const ListCell* e = funs; e; e = e->Next, n++) {
    if (int64_t m = PipeAt(e)) {
      for (; m > 1; m--) e = e->Next;
    } else if (IsBinaryAt(e)) {
      e = e->Next;
    }
  }
  c->Index = n;
  c->Kids = b.Take(n);
  CNode* k = c->Kids;
  uint16_t depth = uint16_t(c->Depth + 1);
  for (ListCell* e = funs; e; e = e->Next, k++) {
    if (int64_t m = PipeAt(e)) {
      *k = CNode{};
      k->K = KPipe;
      k->Src = &e->Val;
      k->Depth = depth;
      k->Index = m;
      k->Shape = SRun;
      k->Bits = UnboundBit;  // until every name in its steps is bound
      k->Kids = b.Take(m);
      for (int64_t j = 0; j < m; j++) {
        Build(b, &e->Val, depth, &k->Kids[j]);
        if (j + 1 < m) e = e->Next;
      }
      if (!StepsUnbound(k)) k->Bits = 0;
    } else if (IsBinaryAt(e)) {
      *k = CNode{};
      k->Src = &e->Val;
      k->Depth = depth;
      BuildBinary(b, e, depth, k);
      k->Shape = ShapeOf(k);
      e = e->Next;
    } else {
      Build(b, &e->Val, depth, k);
    }
  }
  if (n) MarkReadOnlyCompose(c);
  if (n == 1 && (c->Kids->Bits & ApndlBit)) c->Bits |= ApndlBit;
}

void BuildForm(Builder& b, Node* h, Val* f, CNode* c) {
  ListCell* funs = f->List->Next;
  c->K = FormKind(h, funs);
  switch (c->K) {
    case KWalk: return;
    case KConst:
      c->Const = &funs->Val;
      c->Bits |= ReadOnlyBit;
      return;
    case KSelect:
      c->Index = funs->Val.Int;
      c->Bits |= ReadOnlyBit | (h == SelectrNode ? FromRightBit : 0);
      return;
    case KCompose: return BuildCompose(b, funs, c);
    default: break;
  }
  c->Index = ListLength(funs);
  c->Kids = b.Take(c->Index);
  CNode* k = c->Kids;
  for (ListCell* e = funs; e; e = e->Next, k++) Build(b, &e->Val, uint16_t(c->Depth + 1), k);
  if (c->K == KIf) MarkReadOnlyKids(c);
  if (c->K == KConstruct) MarkSlot(c);
}

void Build(Builder& b, Val* f, uint16_t depth, CNode* c) {
  StackProbe();
  *c = CNode{};
  c->Src = f;
  c->Depth = depth;
  if (f->Tag == NODE) return SetNamed(c, f->NodePtr);
  if (IsPathExpr(*f)) {
    if (Node* n = LookUp(f->List)) {
      SetNamed(c, n);
      if (c->K != KWalk) c->Bits |= UnboundBit;
      c->Shape = ShapeOf(c);
      return;
    }
    c->K = KPath;
    c->Owner = b.Def;
    c->Shape = SRun;
    return;
  }
  if (Node* h = FormOf(*f)) BuildForm(b, h, f, c);
  else c->K = KWalk;
  c->Shape = ShapeOf(c);
}

void RemarkNode(CNode* c) {
  StackProbe();
  if (HasKids(c))
    for (int64_t i = 0; i < Count(c); i++) RemarkNode(&c->Kids[i]);
  switch (c->K) {
    case KUser:
      if (!IsReadOnly(c) && ReadOnlyDef(c->Fn)) c->Bits |= ReadOnlyBit;
      break;
    case KConstruct: c->Bits &= uint8_t(~StackBit); break;
    case KCompose:
      c->Bits &= uint8_t(~(ReadOnlyBit | StackBit));
      if (c->Index) MarkReadOnlyCompose(c);
      break;
    case KBinary:
      c->Bits &= uint8_t(~ReadOnlyBit);
      if (IsReadOnlyPeek(c->Peek)) MarkReadOnlyKids(c);
      break;
    case KIf:
      c->Bits &= uint8_t(~ReadOnlyBit);
      MarkReadOnlyKids(c);
      break;
    default: return;
  }
  c->Shape = ShapeOf(c);
}
}  // namespace

bool HasUnbound(const CNode* c) {
  if (c->Bits & UnboundBit) return true;
  for (int64_t i = 0; HasKids(c) && i < Count(c); i++)
    if (HasUnbound(&c->Kids[i])) return true;
  return false;
}

void Remark(CompiledDef* d) {
  RemarkNode(d->Root);
  MakeCode(d);
}

void SetNamed(CNode* c, Node* n) {
  c->K = KWalk;
  c->Bits &= uint8_t(~ReadOnlyBit);
  c->Shape = SRun;
  if (!IsFunc(n)) return;
  if (n->Def.Tag != CODE) {
    c->K = KUser;
    c->Fn = n;
    if (ReadOnlyDef(n)) c->Bits |= ReadOnlyBit;
    c->Shape = ShapeOf(c);
    return;
  }
  PrimHandler prim = HandlerOf(n->Def.Code).Prim;
  if (!prim) return;
  c->K = KPrim;
  c->Fn = n;
  c->Prim = prim;
  c->Param = n->Def.Code.Param;
  c->Peek = PeekOf(prim);
  if (IsReadOnlyPeek(c->Peek)) c->Bits |= ReadOnlyBit;
  c->Shape = ShapeOf(c);
}

OperandShape ShapeOf(const CNode* c) {
  if (!IsReadOnly(c)) return SRun;
  if (c->K == KPrim && c->Peek == PId) return SArg;
  if (c->K == KConst) return SConst;
  if (c->K == KSelect && !(c->Bits & FromRightBit)) return SSelect;
  if (c->K == KCompose && c->Index > 1) {
    bool path = true;
    for (int64_t i = 0; i < c->Index; i++) path = path && c->Kids[i].Shape == SSelect;
    if (path) return SPath;
  }
  if (c->K == KBinary && c->Kids[0].Shape <= SPath && c->Kids[1].Shape <= SPath) return SBinary;
  if (c->K == KCompose && c->Index == 1) return SVia;
  if (c->K == KPrim && c->Peek < FirstPairPeek) return SPrim;
  return SPeek;
}

CompiledDef* Compile(Val* f) {
  int64_t nodes = CountNodes(*f);
  size_t bytes = sizeof(CompiledDef) + size_t(nodes) * sizeof(CNode);
  void* block = bytes <= CompiledBlockLimit ? AllocHostBlock(bytes) : nullptr;
  if (!block) return nullptr;
  Builder b{static_cast<CompiledDef*>(block), nullptr, nullptr};
  *b.Def = CompiledDef{nullptr, nullptr, nodes, LoweringEpoch, 0, false, FaultsUnasked, 0, ++BlocksMade, 0, nullptr};
  b.Free = reinterpret_cast<CNode*>(b.Def + 1);
  b.End = b.Free + nodes;
  b.Def->Root = b.Take(1);
  Build(b, f, 0, b.Def->Root);
  assert(b.Free == b.End && "lowering makes every node it counted");
  MakeCode(b.Def);
  return b.Def;
}

namespace {
uint8_t DefFaults(Node* n, CompiledDef* d);

// How deep DefFaults goes through calls of other definitions: a longer
// chain of them is not followed (unknown), so that asking takes no stack.
constexpr int FaultsDeepest = 64;
int FaultsDepth = 0;

// What a call of n can do, as far as its compiled block now tells.
uint8_t CallFaults(Node* n) {
  CompiledDef* d = n->Compiled;
  if (!d || d->Epoch != LoweringEpoch || FaultsDepth >= FaultsDeepest) return FaultsUnknown;
  FaultsDepth++;
  uint8_t answer = DefFaults(n, d);
  FaultsDepth--;
  return answer;
}

// One node of n's block (or of none, for self null) as DefFaults sees it: a
// call of n itself is a recursion, any other call the callee's answer. A
// call's callee is the one lowering found, bound or not.
uint8_t NodeFaults(const CNode* c, Node* self) {
  switch (c->K) {
    case KWalk:
    case KPath: return FaultsMay;
    case KUser: return c->Fn == self ? uint8_t(FaultsNone) : CallFaults(c->Fn);
    case KPrim: return c->Prim == PrimApply ? FaultsMay : FaultsNone;
    default: return FaultsNone;
  }
}

// n's block d looked at once, and again only where its answer may have
// changed: a none once a definition was dropped, an unknown (a callee not
// compiled yet, or a recursion through other definitions) once a block
// was made.
uint8_t DefFaults(Node* n, CompiledDef* d) {
  if (d->Faults == FaultsMay) return FaultsMay;
  if (d->Faults == FaultsAsking) return FaultsUnknown;  // a recursion through others
  if (d->Faults == FaultsNone && d->FaultsAt == DefsDropped) return FaultsNone;
  if (d->Faults == FaultsUnknown && d->FaultsAt == BlocksMade) return FaultsUnknown;
  d->Faults = FaultsAsking;
  uint8_t answer = FaultsNone;
  for (int64_t i = 0; i < d->Nodes && answer != FaultsMay; i++) {
    uint8_t f = NodeFaults(&d->Root[i], n);
    if (f != FaultsNone) answer = f;
  }
  d->Faults = answer;
  d->FaultsAt = answer == FaultsNone ? DefsDropped : BlocksMade;
  return answer;
}
}  // namespace

uint32_t DefsDropped = 0;

bool FaultFree(const CNode* c) {
  if (NodeFaults(c, nullptr) != FaultsNone) return false;
  if (HasKids(c))
    for (int64_t i = 0; i < Count(c); i++)
      if (!FaultFree(&c->Kids[i])) return false;
  return true;
}

void FreeChain(CompiledDef* d) {
  while (d) {
    CompiledDef* older = d->Older;
    FreeCode(d);
    FreeHostBlock(d);
    d = older;
  }
}
