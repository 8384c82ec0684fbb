// The compiled engine's nodes: the one list of node kinds, the node itself
// and the compiled block, shared by lowering (eval/lower.cpp), borrowed
// evaluation (eval/borrow.cpp), the dispatch loop (eval/run.cpp), the forms
// over sequences (eval/pipes.cpp) and the dump (eval/dump.cpp). Nothing
// outside src/eval includes it; the engine's face is eval/compile.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "storage/val.h"
#include "tree/node.h"

// Every node kind, with what it computes and the fields it uses besides
// Src (the expression it came from) and Depth (its nesting below the
// expression compiled). Kids are contiguous: Kids[0] .. Kids[Count-1].
#define KEL_NODE_KINDS(X)                                                        \
  X(Walk)      /* anything else: the walker applies Src                      */ \
  X(Path)      /* a path no node answers yet: the walker binds it; Owner     */ \
  X(User)      /* a user function: Fn; read-only when its definition is      */ \
  X(Prim)      /* a primitive: Fn, Prim, Param, Peek                         */ \
  X(Const)     /* #object: the object is Src's parameter                     */ \
  X(Select)    /* selectl, selectr: Index, FromRight                         */ \
  X(Compose)   /* steps Kids[0..Count-1], left to right                      */ \
  X(Construct) /* [Kids...]: Count elements; StackBit: see below              */ \
  X(Binary)    /* [Kids[0],Kids[1]] | op: Fn the op, Param, Peek; no pair    */ \
               /* is built unless op must report (apndl: one cell is built); */ \
               /* Src is the construction                                    */ \
  X(If)        /* IF Kids[0] THEN Kids[1] ELSE Kids[2] END                    */ \
  X(Each)      /* EACH Kids[0] END                                           */ \
  X(Filter)    /* FILTER Kids[0] END                                         */ \
  X(Insert)    /* INSERT Kids[0] END, folded from the right                  */ \
  X(While)     /* WHILE Kids[0] DO Kids[1] END                               */ \
  X(Pipe)      /* steps of a composition, Kids[0..Count-1], that pass a      */ \
               /* sequence along: a source (trans of two rows, with their    */ \
               /* construction where they trim one list, distl, distr, or    */ \
               /* the list itself), EACH and FILTER steps, and an INSERT     */ \
               /* end, a reducing one (length sum all any) or a rebuilt      */ \
               /* sequence. Each element goes through by borrowed            */ \
               /* evaluation, with no sequence built in between; where that  */ \
               /* cannot be, the steps run as written                        */

enum Kind : uint8_t {
#define KEL_KIND_ENUM(name) K##name,
  KEL_NODE_KINDS(KEL_KIND_ENUM)
#undef KEL_KIND_ENUM
};

// The read-only primitives, which borrowed evaluation computes itself on a
// value it does not own (eval/borrow.cpp). PNone: any other.
enum PeekOp : uint8_t {
  PNone, PId, PTl, PLength, PNull, PPair, PType, PFalse, PNot, POdd, PIncr, PMinus, PAllAny,
  PSum, PArith, PCompare, PEqual, PConnective, PLonger, PMember, PApndl,
};
// From PArith on, a primitive takes a pair and has a two-value form; apndl
// (which builds a cell) is the one of them that is not read-only.
constexpr PeekOp FirstPairPeek = PArith;
inline bool IsReadOnlyPeek(PeekOp op) { return op != PNone && op != PApndl; }

// How a read-only node's value is had, chosen when lowering (and again when
// a name is first bound): the argument itself, a constant, an element
// picked from the left, a path of such selectors (the direct shapes); a
// binary node of two direct operands; a composition of one step, whose
// value is its step's; a one-value read-only primitive; any other
// read-only node; or not at all (the node runs in full).
enum OperandShape : uint8_t { SArg, SConst, SSelect, SPath, SBinary, SVia, SPrim, SPeek, SRun };

// Bits of a node.
constexpr uint8_t ReadOnlyBit = 1;  // borrowed evaluation applies (Peek)
constexpr uint8_t FromRightBit = 2;  // KSelect: counted from the right
constexpr uint8_t UnboundBit = 4;   // KUser, KPrim, KBinary's op: Src (the op's
                                    // for KBinary) is a path bound in place
                                    // when first applied, as the walker does
constexpr uint8_t StackBit = 8;     // KConstruct: made up on the stack when the
                                    // read-only composition holding it is
                                    // evaluated borrowed; KCompose: holds one
constexpr int64_t StackCells = 8;   // the most elements such a construction has
constexpr uint8_t ApndlBit = 16;    // KBinary: its op is apndl; KCompose: its
                                    // one step is such a node
constexpr uint8_t TakesBit = 32;    // KBinary: operand a starts by picking
                                    // elements that b's first steps, tl's, drop
constexpr uint8_t SlotBit = 32;     // KConstruct (TakesBit's bit, of another
                                    // kind): it is its argument's element s
                                    // with the one element c replaced by a
                                    // call on the argument whose element s is
                                    // that element c (SlotOf: Param holds s
                                    // and c), as a recursion down a tree has it
constexpr uint8_t DeferredBit = 64; // a name met while binding is deferred
                                    // (DeferBinding), still unbound

struct CompiledDef;

// Room for a value that is written before it is read: a Val without the
// zeroing of its constructor, for the paths run once an element or a step.
union ValRoom {
  Val V;
  ValRoom() {}
};

struct CNode {
  Kind K;
  uint8_t Bits;
  uint16_t Depth;
  int16_t Param;  // KPrim, KBinary
  PeekOp Peek;    // KPrim, KBinary
  OperandShape Shape;
  Val* Src;
  union {
    CNode* Kids;       // forms
    PrimHandler Prim;  // KPrim
  };
  union {
    Node* Fn;             // KUser, KPrim, KBinary
    int64_t Index;        // KSelect: the index; the other forms: the count of Kids
    CompiledDef* Owner;   // KPath: compiled again once the path is bound
    const Val* Const;     // KConst: the object
  };
  // Borrowed code (eval/code.h) of a read-only node of the shape SPeek that
  // may be evaluated on its own; null where it has none.
  const struct CodeInstr* Code;
};
// Eight bytes of small fields, three pointers and one 64-bit word: 40 bytes
// (32 where pointers are 4 bytes, as in WebAssembly: the word is aligned).
static_assert(sizeof(CNode) == (sizeof(void*) == 8 ? 40 : 32), "every field added to a node is a decision");

// The steps of k, n of them: a composition's, or k itself as its one step.
inline const CNode* StepsOf(const CNode* k, int64_t& n) {
  n = k->K == KCompose ? k->Index : 1;
  return k->K == KCompose ? k->Kids : k;
}
// Whether k is a selector from the left.
inline bool SelectsLeft(const CNode* k) { return k->K == KSelect && !(k->Bits & FromRightBit); }

// The s and c of a construction with SlotBit, from 1, packed in Param.
struct Slot {
  int64_t S, C;
};
inline Slot SlotOf(const CNode* c) { return Slot{c->Param & 0xff, c->Param >> 8 & 0xff}; }

struct CompiledDef {
  CompiledDef* Older;  // the block this one replaced, still maybe running
  CNode* Root;
  int64_t Nodes;
  uint32_t Epoch;      // LoweringEpoch when made; 0 once a path inside is bound
  uint8_t Remade;      // times its borrowed code was made again after binding
  bool Deep;           // a borrowed recursion into it ran out of room: only its
                       // outermost call is evaluated so from now on, and the
                       // blocks made after it run its calls of itself in full
  uint8_t Faults;      // FaultFree's answer for it once asked (Faults...), and
  uint32_t FaultsAt;   // the count it holds for (DefsDropped, BlocksMade)
  uint32_t Id;         // unique among the blocks made (BlocksMade when made)
  uint32_t CodeBound;  // NamesBound when its code was made last
  void* Code;          // the borrowed code of its nodes, newest first
};

// The blocks made so far: a block's Id, so that code that copied a
// definition's block can tell it from a later one at the same address.
extern uint32_t BlocksMade;

// Counts every path bound in place in a compiled block (BindCall, BindOp):
// a block that bound names while it ran makes its borrowed code again.
extern uint32_t NamesBound;

// The block whose nodes are running innermost (a definition's, or show's).
extern CompiledDef* RunningBlock;

// Raised whenever a built-in's definition is replaced (ed of /sys/tl), since
// lowering resolved calls of built-ins to their handlers: a block made
// under another epoch is made again at its next application.
extern uint32_t LoweringEpoch;

inline bool IsReadOnly(const CNode* c) { return c->Bits & ReadOnlyBit; }
// Whether c's Kids are nodes of its own (a form's parameters): not so for
// the walker's, a path's, a call's, a primitive's, a constant or a selector.
inline bool HasKids(const CNode* c) {
  return c->K != KWalk && c->K != KPath && c->K != KUser && c->K != KPrim && c->K != KConst && c->K != KSelect;
}
// The number of kids of a form's node.
inline int64_t Count(const CNode* c) { return c->K == KBinary ? 2 : c->Index; }

// The expression after Src in its list: the op of a KBinary.
inline Val* NextExpr(Val* src) {
  ListCell* cell = reinterpret_cast<ListCell*>(src);
  return &cell->Next->Val;
}

// Lowering (eval/lower.cpp).
CompiledDef* Compile(Val* f);
void FreeChain(CompiledDef* d);
// Makes c the call of the named function n.
void SetNamed(CNode* c, Node* n);
// The read-only marks and shapes of the block's nodes made again from
// their kids, as lowering makes them: a call of a definition that was still
// to be loaded may be read-only now. Nothing else changes, so the block may
// be running.
void Remark(CompiledDef* d);
// c's shape as an operand, from its kind and bits.
OperandShape ShapeOf(const CNode* c);
// The primitive's read-only form, PNone when it has none.
PeekOp PeekOf(PrimHandler prim);


// The dispatch loop (eval/run.cpp).
void Run(CNode* c, Val& x);
void RunStep(CNode* k, Val& x);
// Whether a call of the user function n is read-only: its definition,
// compiled now if need be, is. A recursion is not.
bool ReadOnlyDef(Node* n);
// Whether no application inside node c (a step that a construction's call
// runs) can stop on an internal error (an apply of a value that is no
// function): it applies no apply, has no part that the walker runs, and
// calls only definitions that are so, as compiled now. A definition's
// calls of itself are a recursion; a callee not compiled yet, and a
// recursion through several definitions, are not known to be so.
enum : uint8_t { FaultsUnasked, FaultsNone, FaultsMay, FaultsUnknown, FaultsAsking };
bool FaultFree(const CNode* c);
// Counts every compiled definition dropped (edited, removed, read again):
// an answer of none holds until the next.
extern uint32_t DefsDropped;
// The answer at once where it is known to be none.
inline bool KnownFaultFree(const CompiledDef* d) {
  return d && d->Epoch == LoweringEpoch && d->Faults == FaultsNone && d->FaultsAt == DefsDropped;
}
// FaultFree of the steps of composition k from the step from on; a call of
// a definition already known so is seen at once.
inline bool StepsFaultFree(const CNode* k, int64_t from) {
  for (int64_t i = from; i < k->Index; i++) {
    const CNode* s = &k->Kids[i];
    if (s->K == KUser && KnownFaultFree(s->Fn->Compiled)) continue;
    if (!FaultFree(s)) return false;
  }
  return true;
}
// The value of k applied to x, which is left alone: k run on a copy of x
// held in tmp (a composition's steps without a frame of Run's).
Val* ComputeOnCopy(CNode* k, const Val& x, Val& tmp);
void ExitLine(Val& src, uint16_t depth, const Val& x);
// The steps of composition k from the step from on, on v (owned), each
// by StepOf: its EXIT> line where v comes out bottom. ComputeOnCopy and
// RunSteps run them with Run's own step inline; elsewhere RunStep serves.
template <void (*StepOf)(CNode*, Val&)>
__attribute__((always_inline)) inline void StepsWith(CNode* k, int64_t from, Val& v) {
  for (int64_t i = from; i < k->Index && v.Tag != BOTTOM; i++) StepOf(&k->Kids[i], v);
  if (v.Tag == BOTTOM) ExitLine(*k->Src, k->Depth, v);
}
// StepsWith Run's own step, as ComputeOnCopy runs them.
void RunSteps(CNode* k, int64_t from, Val& v);
void Walk(const CNode* c, Val& x);
void CallPrim(Node* fn, PrimHandler prim, int16_t param, uint16_t depth, Val& x);

// x, which it owns, becomes v, a value borrowed from x or from elsewhere.
inline void TakeBorrowed(Val& x, const Val& v) {
  if (IsImmediate(v)) {
    if (IsImmediate(x)) x = v;
    else RepObject(x, v);
    return;
  }
  Val t;
  CopyObject(t, v);
  RepTag(x, BOTTOM);
  x = t;
}

// Whether n cells (at most a page's) can be taken without a report: free
// ones, or a new page; where not, the caller goes the way that reports.
inline bool CellsToHand(int64_t n) {
  return PoolFreeCells(ListPoolState()) >= n || (n <= ListPageCells && AllocListPage());
}

// A cell taken without a report: null when none can be had.
inline ListCell* TakeCellQuietly() { return CellsToHand(1) ? TakeCell() : nullptr; }

// The apndl node of an element that is apndl of read-only operands (alone,
// or the one step of a composition: ApndlBit), else null. Its one cell is
// made from the operands as they stand.
inline CNode* ApndlOf(CNode* k) {
  if (!(k->Bits & ApndlBit)) return nullptr;
  CNode* a = k->K == KCompose ? k->Kids : k;
  return IsReadOnly(&a->Kids[0]) && IsReadOnly(&a->Kids[1]) ? a : nullptr;
}

// apndl's one cell, taken: a in front of the sequence b's cells, each held
// once more; v the list it starts.
inline void MakeApndlCell(ListCell* cell, const Val& a, const Val& b, Val& v) {
  CopyObject(cell->Val, a);
  cell->Next = CopyLPtr(b.List);
  v.Tag = LIST;
  v.List = cell;
}

// Kept out of line: inlined into Run they would grow its frame, and a
// recursive definition costs one frame of Run per level.
#define KEL_APART __attribute__((noinline))

// The forms over sequences and the binary node (eval/pipes.cpp); each
// returns true when it wrote its own EXIT> line.
KEL_APART bool RunBinary(CNode* c, Val& x);
KEL_APART void RunConstruct(CNode* c, Val& x);
// c's build code (eval/code.h) on x: BuiltDone where the construction it
// chose is put in cells in place of x; BuiltNone, with nothing done, where
// the code has no values or an apndl in it would report or has no cell;
// BuiltBranch where it chose a branch to run, Node; BuiltCalls where the
// construction Node has calls (the elements of the bits Calls, as its code
// found them), made ready in x for RunCalls. Returned in registers, so
// that the dispatch loop's frame, one per level of a recursion, holds
// nothing of it.
enum { BuiltNone, BuiltDone, BuiltBranch, BuiltCalls };
struct BuiltWay {
  CNode* Node;
  uint32_t Calls;
  int Way;
};
KEL_APART BuiltWay RunBuilt(CNode* c, Val& x);
// The calls of construction c (the elements of the bits calls), made ready
// in x by RunBuilt, run in element order, each on its argument in its
// cell: x is then the construction. An element that comes out bottom makes
// the whole bottom; where a call stops on an error, the elements not
// reached hold the argument, as the walker leaves them (where it was let go
// already, CallsLetGo, only cells can have run out: the whole is bottom).
KEL_APART void RunCalls(CNode* c, Val& x, uint32_t calls);
// A bit of RunBuilt's Calls past every element's: the argument x was, a
// sequence with elements, is linked on after the construction's cells
// itself, with no cell of its own to hold it while the calls run.
constexpr uint32_t CallsLinkArg = uint32_t(1) << 31;
// A bit of RunBuilt's Calls: the argument was let go before the calls, which
// cannot stop on an internal error (only cells can run out in them).
constexpr uint32_t CallsLetGo = uint32_t(1) << 30;
// RunBuilt's construction made from x, which is left alone, into out
// (none with calls): false, with nothing made, where the code has none or
// no cell can be had without a report.
bool BuildFrom(CNode* c, const Val& x, Val& out);
KEL_APART bool RunEach(CNode* c, Val& x);
KEL_APART bool RunFilter(CNode* c, Val& x);
KEL_APART void RunInsert(CNode* c, Val& x);
KEL_APART void RunWhile(CNode* c, Val& x);
// [a,b] | apndl on x, which is left alone, into out, when a and b are had
// by borrowed evaluation, b is a sequence and a cell can be had: no copy of
// x is made. False with nothing done but the binding of names otherwise.
bool ApndlBorrowed(CNode* c, const Val& x, Val& out);
// A pipe: true when it was run as its steps, which write their own lines.
KEL_APART void RunPipe(CNode* c, Val& x);
KEL_APART void RunSteps(CNode* c, Val& x);
// A pipe's first step past its source (1 where that is trans, distl or
// distr; 0 for the list itself), the end of its EACH and FILTER steps
// (before an INSERT end or a reducing one), and which reducing end it has.
enum Reduce : uint8_t { ReduceNone, ReduceLength, ReduceSum, ReduceAllAny };
int64_t PipeFirst(const CNode* c);
int64_t PipeEnd(const CNode* c);
Reduce ReducesAtEnd(const CNode* c);
// Whether a name in c, or in a pipe's steps, is still to be bound.
bool HasUnbound(const CNode* c);
bool StepsUnbound(const CNode* c);
// The test of an IF, WHILE or FILTER c on x, borrowed where it can be:
// 1 true, 0 false, -1 after the report of a result that is no boolean.
KEL_APART int Test(CNode* c, const Val& x, Node* form);
