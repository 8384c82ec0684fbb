// The dispatch loop: a compiled node applied to a value it owns. IF and the
// last step of a composition go on in the same frame (so a recursive
// definition costs one frame per level); their EXIT> lines are written on
// the way out. Read-only nodes are tried by borrowed evaluation first; any
// node that cannot compute hands its expression to the walker, whose lines
// and reports are then the output.
#include <cstdlib>
#include <cstring>

#include "eval/apply.h"
#include "eval/compile.h"
#include "eval/borrow.h"
#include "eval/code.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "tree/forms.h"

bool WalkerOnly = false;
CompiledDef* RunningBlock = nullptr;

namespace {
void DropCompiled(Node* n) {
  if (IsBuiltin(n)) LoweringEpoch++;
  if (n->Compiled) DefsDropped++;
  FreeChain(n->Compiled);
  n->Compiled = nullptr;
}

// The definitions being lowered, innermost last: a call of one of them is
// a recursion, whose callee's block is not made yet. A definition's calls
// of itself are taken as read-only while it is lowered (Assumed); where it
// then is not read-only it is lowered again with them run in full (Refuted).
struct LoweringRow {
  Node* Fn;
  bool Assumed;
  bool Refuted;
};
constexpr int LoweringNest = 8;
LoweringRow Lowering[LoweringNest];
int LoweringCount = 0;

// n's compiled definition made, or made again when a path in it has been
// bound; null when it cannot be allocated.
__attribute__((noinline)) CompiledDef* CompileAgain(Node* n) {
  CompiledDef* old = n->Compiled;
  bool listed = LoweringCount < LoweringNest;
  // A recursion found too deep for borrowed evaluation stays so.
  bool deep = old && old->Deep;
  LoweringRow* row = listed ? &Lowering[LoweringCount++] : nullptr;
  if (row) *row = LoweringRow{n, false, deep};
  CompiledDef* d = Compile(&n->Def);
  if (row && row->Assumed && d && !IsReadOnly(d->Root)) {
    FreeChain(d);
    row->Refuted = true;
    d = Compile(&n->Def);
  }
  if (listed) LoweringCount--;
  if (d) d->Deep = deep;
  if (!d) {
    if (old) old->Epoch = LoweringEpoch;  // keep the old one rather than retry
    return old;
  }
  d->Older = old;
  n->Compiled = d;
  return d;
}


inline void RunDef(Node* n, Val& x) {
  CompiledDef* d = n->Compiled;
  if (!d || d->Epoch != LoweringEpoch) d = CompileAgain(n);
  if (!d) return Apply(x, n->Def);
  CompiledDef* outer = RunningBlock;
  RunningBlock = d;
  uint32_t bound = NamesBound;
  Run(d->Root, x);
  RunningBlock = outer;
  if (NamesBound != bound && d->CodeBound != NamesBound) CodeRebound(d);
}

// A user function's application; true when the walker made it (a
// definition still to load), which writes its own lines.
inline bool CallUser(CNode* c, Val& x) {
  if (c->Bits & UnboundBit) BindCall(c);
  Node* n = c->Fn;
  CurrentFn = n;
  if (n->Def.Tag == BOTTOM) {
    // Loaded (and compiled) by the walker: the calls of it in the running
    // block may be read-only from now on.
    CompiledDef* block = RunningBlock;
    Walk(c, x);
    if (n->Def.Tag != BOTTOM && block && !IsReadOnly(c)) Remark(block);
    return true;
  }
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + c->Depth + 1);
  RunUserDef(RunDef, n, x);
  ApplyDepth = base;
  return false;
}

inline void CallNode(CNode* c, Val& x) {
  if (c->Bits & UnboundBit) BindCall(c);
  CallPrim(c->Fn, c->Prim, c->Param, c->Depth, x);
}

// The EXIT> lines of the nodes run in one frame of Run from n down to c
// (c's own unless written), innermost first; false when c is not reached
// from n through IF branches and last steps.
bool ExitTail(const CNode* n, const CNode* c, bool written, const Val& x) {
  if (n == c) {
    if (!written) ExitLine(*c->Src, c->Depth, x);
    return true;
  }
  bool found = false;
  if (n->K == KCompose && n->Index > 0) found = ExitTail(&n->Kids[n->Index - 1], c, written, x);
  else if (n->K == KIf) found = ExitTail(&n->Kids[1], c, written, x) || ExitTail(&n->Kids[2], c, written, x);
  if (found) ExitLine(*n->Src, n->Depth, x);
  return found;
}

// A path the walker has bound by now becomes the call of its node, and the
// definition holding it is compiled again at its next application. (A
// recursive application inside the walker's may have done so already.)
// The block is marked again at once, so that the rest of this application
// (a loop in it, say) runs as the call allows.
__attribute__((noinline)) bool Rebind(CNode* c) {
  if (c->K != KPath || c->Src->Tag != NODE) return false;
  CompiledDef* block = c->Owner;
  if (block) block->Epoch = 0;
  SetNamed(c, c->Src->NodePtr);
  if (block && IsReadOnly(c)) Remark(block);
  return true;
}

// A read-only node's value in place of x, when borrowed evaluation has it;
// apart, so that Run's frame stays small on a deep recursion.
__attribute__((noinline)) bool PeekInPlace(CNode* c, Val& x) {
  ValRoom room;
  Val& r = room.V;
  if (ErrorFlag || !Peek(c, x, r)) return false;
  TakeBorrowed(x, r);
  return true;
}

// id leaves its argument as it is.
inline void Identity(CNode* c) {
  if (c->Bits & UnboundBit) BindCall(c);
}

// The walker applies what c stands for: the steps of a composition that a
// binary node or a pipe stands for, one by one; any other node's expression.
__attribute__((noinline)) void WalkSteps(const CNode* c, Val& x) {
  if (c->K != KBinary && c->K != KPipe) return Walk(c, x);
  Val* step = c->Src;
  int64_t steps = c->K == KBinary ? 2 : c->Index;
  for (int64_t i = 0; i < steps && x.Tag != BOTTOM; i++, step = i < steps ? NextExpr(step) : step) {
    int16_t base = ApplyDepth;
    ApplyDepth = int16_t(base + c->Depth);
    Apply(x, *step);
    ApplyDepth = base;
  }
}

bool EngineOff() { return WalkerOnly || TracedFuncs != 0 || TraceFlag != 0; }
}  // namespace

void Walk(const CNode* c, Val& x) {
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + c->Depth);
  Apply(x, *c->Src);
  ApplyDepth = base;
}

void ExitLine(Val& src, uint16_t depth, const Val& x) {
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + depth);
  TraceLine(src, x, "EXIT>  ");
  ApplyDepth = base;
}

void CallPrim(Node* fn, PrimHandler prim, int16_t param, uint16_t depth, Val& x) {
  CurrentFn = fn;
  int16_t base = ApplyDepth;
  ApplyDepth = int16_t(base + depth + 1);
  prim(x, param);
  ApplyDepth = base;
}

// One step of a composition short of the last, inline in Run's loop: a
// recursive definition then costs one frame of Run's per level.
__attribute__((always_inline)) inline void Step(CNode* k, Val& x) {
  if (k->K == KUser) {
    if (!CallUser(k, x) && x.Tag == BOTTOM) ExitLine(*k->Src, k->Depth, x);
    return;
  }
  if (k->Shape == SArg && x.Tag != BOTTOM) return Identity(k);
  if (k->Shape != SRun && PeekInPlace(k, x)) return;
  if (k->K == KPrim) {
    CallNode(k, x);
    // A primitive that ran out of cells may leave a part built: as in the
    // walker, its application ends with bottom (Run's own end does the same).
    EndIfRanOut(x);
    if (x.Tag == BOTTOM) ExitLine(*k->Src, k->Depth, x);
    return;
  }
  Run(k, x);
}

void RunStep(CNode* k, Val& x) { Step(k, x); }

bool ReadOnlyDef(Node* n) {
  if (n->Def.Tag == BOTTOM) return false;  // still to be loaded
  CompiledDef* d = n->Compiled;
  if (!d || d->Epoch != LoweringEpoch) {
    // Made now, unless it is being made (a recursion: read-only while it is
    // taken to be, see LoweringRow) or the nesting is deep: then the call
    // runs in full.
    if (LoweringCount >= LoweringNest) return false;
    for (int i = 0; i < LoweringCount; i++) {
      if (Lowering[i].Fn != n) continue;
      if (i < LoweringCount - 1 || Lowering[i].Refuted) return false;
      Lowering[i].Assumed = true;
      return true;
    }
    d = CompileAgain(n);
  }
  return d && d->Epoch == LoweringEpoch && IsReadOnly(d->Root);
}

namespace {
// A read-only node's value on x, which is left alone, copied into out;
// false, with nothing done, where borrowed evaluation has none.
bool PeekCopy(CNode* c, const Val& x, Val& out) {
  ValRoom room;
  if (ErrorFlag || !Peek(c, x, room.V)) return false;
  CopyObject(out, room.V);
  return true;
}

// A construction of read-only elements made from x, which is left alone,
// into out; false, with nothing made, where an element cannot be had so or
// no cell without a report.
bool ConstructBorrowed(CNode* c, const Val& x, Val& out) {
  for (int64_t i = 0; c->Code && i < c->Index; i++)
    if (!IsReadOnly(&c->Kids[i]) && !ApndlOf(&c->Kids[i])) return false;  // a call: run in full
  if (c->Code) return BuildFrom(c, x, out);
  int64_t n = c->Index;
  for (int64_t i = 0; i < n; i++)
    if (!IsReadOnly(&c->Kids[i])) return false;
  ListCell* list = nullptr;
  ListCell** at = &list;
  for (int64_t i = 0; i < n; i++) {
    ValRoom room;
    ListCell* e = ErrorFlag || !Peek(&c->Kids[i], x, room.V) ? nullptr : TakeCellQuietly();
    if (!e) {
      DelLPtr(list);
      return false;
    }
    CopyObject(e->Val, room.V);
    *at = e;
    at = &e->Next;
  }
  out.Tag = LIST;
  out.List = list;
  return true;
}

// The start of composition k on a copy of x in tmp: the index of the first
// step still to run. A leading read-only step computes on x itself, only
// its value copied; a leading construction of read-only elements likewise
// makes its list from x itself; else tmp is a copy of x. Apart, so that the
// frame that runs the steps stays small.
__attribute__((noinline)) int64_t StartOnCopy(CNode* k, const Val& x, Val& tmp) {
  CNode* first = &k->Kids[0];
  if (first->Shape != SRun && PeekCopy(first, x, tmp)) return 1;
  if (first->K == KConstruct && ConstructBorrowed(first, x, tmp)) return 1;
  CopyObject(tmp, x);
  return 0;
}
}  // namespace

// RunSteps, inline where a recursion passes through (ComputeOnCopy), so
// that it costs no frame of its own per level.
__attribute__((always_inline)) inline void StepsFrom(CNode* k, int64_t from, Val& v) { StepsWith<Step>(k, from, v); }

Val* ComputeOnCopy(CNode* k, const Val& x, Val& tmp) {
  // apndl of borrowed operands (alone, or the one step of a composition)
  // makes its one cell from x as it stands.
  if (CNode* a = ApndlOf(k); a && !EvalStopped() && ApndlBorrowed(a, x, tmp)) return &tmp;
  if (k->K != KCompose || k->Index == 0) {
    CopyObject(tmp, x);
    Run(k, tmp);
    return &tmp;
  }
  StepsFrom(k, StartOnCopy(k, x, tmp), tmp);
  return &tmp;
}

void RunSteps(CNode* k, int64_t from, Val& v) { StepsFrom(k, from, v); }

void Run(CNode* c, Val& x) {
  CNode* const start = c;
  bool written = false;
  for (;;) {
    StackProbe();
    if (EvalStopped() || x.Tag == BOTTOM) {
      WalkSteps(c, x);
      written = true;
      break;
    }
  // IF and compositions go on here: the frame is the same, x is no bottom,
  // and an interrupt is seen at the next application that has a frame.
  // Once cells have run out, the walker's every step asks for cells and
  // fails: it runs the rest.
  next:
    if (ErrorFlag) {
      WalkSteps(c, x);
      written = true;
      break;
    }
    if (c->Shape == SArg) {
      Identity(c);
      break;
    }
    if (c->Shape != SRun && PeekInPlace(c, x)) break;
    switch (c->K) {
      case KWalk:
      case KSelect:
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
      case KPrim: CallNode(c, x); break;
      case KConst: RepObject(x, *c->Const); break;
      case KCompose: {
        if (c->Index == 0) break;
        CNode* last = &c->Kids[c->Index - 1];
        for (CNode* k = c->Kids; k != last && x.Tag != BOTTOM; k++) Step(k, x);
        if (x.Tag == BOTTOM) break;
        c = last;
        goto next;
      }
      case KConstruct: RunConstruct(c, x); break;
      case KBinary: written = RunBinary(c, x); break;
      case KIf: {
        if (c->Code && !IsReadOnly(c)) {
          BuiltWay built = RunBuilt(c, x);
          if (built.Way != BuiltNone) {
            // The construction built (or whose calls now run), or the
            // branch chosen: its EXIT> lines are the way down to it.
            c = built.Node;
            if (built.Way == BuiltBranch) goto next;
            if (built.Way == BuiltCalls) RunCalls(c, x, built.Calls);
            break;
          }
        }
        int test = Test(c, x, IfNode);
        if (test < 0) {
          RepTag(x, BOTTOM);
          break;
        }
        c = &c->Kids[test ? 1 : 2];
        goto next;
      }
      case KEach: written = RunEach(c, x); break;
      case KFilter: written = RunFilter(c, x); break;
      case KInsert: RunInsert(c, x); break;
      case KWhile: RunWhile(c, x); break;
      case KPipe:
        RunPipe(c, x);
        written = true;
        break;
    }
    break;
  }
  EndIfRanOut(x);
  if (x.Tag == BOTTOM) ExitTail(start, c, written, x);
}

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
  CompiledDef* outer = RunningBlock;
  RunningBlock = d;
  Run(d->Root, x);
  RunningBlock = outer;
  FreeChain(d);
}
