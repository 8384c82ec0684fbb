// Borrowed code: the borrowed evaluation of a read-only node of the shape
// SPeek (a composition, an IF, a binary node of computed operands, ...) as a
// flat list of instructions over registers of borrowed values, made once
// for each such node when its block is lowered or marked again. Running it
// is one loop: no frame per level, no dispatch on a node's kind and shape.
// It computes exactly what the recursive borrowed evaluation computes
// (eval/borrow.cpp), which remains for the nodes that have no code.
//
// Build code: a construction of read-only elements (or of apndl of
// read-only operands), or an IF with a read-only test choosing between two
// such (or such IFs), has code too; it yields the chosen construction's
// elements, borrowed (an apndl as its two operands), which the dispatch
// loop then puts in cells (the argument's own where it is held once). Such
// a node is not read-only: code on a node that is not is build code. An IF
// whose branch is an IF of a read-only test (ELSIF) has such code as well,
// its other branches (not built so) yielded as the branch to run.
//
// Loop code: a WHILE with a read-only test and a body with build code,
// every construction of which has as many elements, runs as one code on a
// state held once: the state's elements are taken into registers (R[1..n],
// owned there), the test and the body read them there, and each step puts
// the body's values in them (an unchanged one untouched, an apndl one new
// cell); at the end they go back into the state's own cells. Where the code
// stops (a value it has none for, an interrupt), the state reached is put
// back first, and the loop goes on the general way from there.
//
// Pipe code: the EACH and FILTER steps of a pipe (eval/nodes.h) as one run
// of code for each element, which yields the value left of it or says that
// a FILTER dropped it.
#pragma once
#include "eval/nodes.h"

enum CodeOp : uint8_t {
  OSelect,    // R[D] = the element Index of R[A] from the left
  OSelect2,   // R[D] = the element B of that
  OConst,     // R[D] = *Const
  OBind,      // Node's path bound in place (an id or a primitive)
  OBindOp,    // Node's op bound in place (a binary node)
  OPrim,      // R[D] = the one-value primitive Peek, Param on R[A]
  ONull,      // R[D] = null on R[A] (Param 1: its negation), and so on:
  ONot,       // the one-value primitives met most
  OTl,
  OLength,
  OPair,      // R[D] = the pair primitive Peek, Param on R[A] and R[B]
  OPairConst, // R[D] = the same on R[A] and *Const
  OConstPair, // R[D] = the same on *Const and R[B]
  // The same, each family its own three instructions in that order, for
  // the pair primitives met most (a comparison, Param its outcomes; + - *
  // mod div), so that each has a branch of its own for its integer case.
  OCompare, OCompareConst, OConstCompare,
  OAdd, OAddConst, OConstAdd,
  OSub, OSubConst, OConstSub,
  OMul, OMulConst, OConstMul,
  OMod, OModConst, OConstMod,
  ODiv, ODivConst, OConstDiv,
  OModBy,     // R[D] = R[A] mod the constant Divisor (above 1), and div: by
  ODivBy,     // a multiplication (Index) and a shift (B), as compilers divide
  OPairOf,    // R[D] = the pair primitive Peek, Param on the pair R[A]
  OCall,      // R[D] = Node's read-only user function on R[A]
  OInline,    // the same, its definition's code following, up to B: that
              // code runs while the definition's block is the one with
              // the Id Divisor, else the call is made as OCall makes it
  OPeek,      // R[D] = Node's value on R[A] by the recursive evaluation (a
              // selector from the right, a length compared)
  OStack,     // R[D] = a list of the cells Index.. Index+B-1, from R[A..A+B-1]
  ONotStack,  // no value when R[A] is a list in the cells Index.. Index+B-1
  OJumpFalse, // R[A] no boolean: no value; false: on at Index
  OJump,      // on at Index
  OMove,      // R[D] = R[A]
  OReturn,    // the value is R[A]
  OReturnAll, // the values are R[A..A+B-1], of the construction Node, whose
              // apndl elements are the bits of Divisor (build code; see
              // KeptShift), its calls those of D; none (B 0): Node is the
              // branch chosen, to run
  OUnpack,    // the state x, a list of B cells held once, into R[1..B] (loop code)
  OPoll,      // an interrupt stops the code
  OCommit,    // R[1..D] = the D elements R[A..A+B-1] (A 0: the B registers
              // whose numbers are the bytes of Index), owned (apndl ones the
              // bits of Divisor, those kept as they are, with no value, the
              // bits from KeptShift on: see there); on at 1, past OUnpack
  OPack,      // R[1..B] back into the state's cells: the loop is done
  // Made by tidying (eval/codetidy.cpp), from the instructions above:
  OAllAny,    // R[D] = all (Param 1) or any (0) of the booleans R[A..A+B-1]
  OInlineOwn, // OInline whose argument was never made up (its construction's
              // elements read where they are): where the definition's code
              // is not the one copied in, the code stops
  OJumpCompare,      // a comparison of R[A] and R[B] (OCompare's row), on at
  OJumpCompareConst, // D when false (OJumpFalse's); of R[A] and *Const
  OJumpNull,  // null on R[A], Param 1 its negation, on at D when false
  OJumpAllAny, // all or any (OAllAny's row) of R[A..A+B-1], on at D when false
  // A loop's commit as an instruction for each element that changes, where
  // every value it reads is in a register of its own or the element's
  // (eval/codebuild.cpp): element R[D] takes its new value. The last goes
  // on at Index (past OUnpack, and natively past OPoll, which it does
  // itself; 0 for the others), the values owned apart put in first, the
  // old ones let go.
  OTakeApndl, // R[D] = apndl of R[A] and R[B], onto the old R[D] where B is D
              // (its reference taken over); the first, and the only one that
              // may stop the code
  OTakeValue, // R[D] = R[A]: a number over a number written, the same value
              // left, else R[A] owned apart until the last
  OTakeTail,  // R[D] = R[A], its tail: its first cell dropped where held once
              // (A is D where R[D] is known to have one, the tl dropped)
  OSkip,      // pipe code: the element is dropped (a FILTER's test false)
  OHalves,    // pipe code: R[1], R[2] = the two halves of the pair R[0]
  OFirst,     // OSelect of element 1, and of element 2: made by tidying last,
  OSecond,    // so that a pick has no loop of its own
  OJumpNulls, // OJumpAllAny of the null tests of R[A] and R[B], read by
              // nothing else: Param bit 0 negates A's, bit 1 B's, bit 2 is
              // all (else any); on at D when false
  OMoveHead,  // OTakeApndl of R[A]'s first element onto R[D] (B is D), then
              // OTakeTail of R[A] (known to have a head): its first cell
              // itself moved onto R[D] where held once; made by tidying last
};

struct CodeInstr {
  CodeOp Op;
  uint8_t D, A, B;
  union {
    struct {
      PeekOp Peek;
      uint8_t Spare;
      int16_t Param;
    } P;               // a primitive's row
    int32_t Divisor;   // OModBy, ODivBy; OInline: the block's Id
  };
  union {
    int64_t Index;
    const Val* Const;
    CNode* Node;
  };
};
static_assert(sizeof(CodeInstr) == 16, "an instruction is two words");

// Made for every node of d of the shape SPeek that may be evaluated on its
// own (none where the code would be too long); the code made before stays,
// since the block may be running. Made again after the block's first
// application, when the names it met are bound and need no instruction.
void MakeCode(CompiledDef* d);
void FreeCode(CompiledDef* d);

// Names met since d's code was made are bound now: its code is made again
// without the instructions that bind them. A few times at most, since the
// code made before stays until the block goes: false once no more.
constexpr uint8_t MaxRemade = 4;
__attribute__((noinline)) bool CodeRebound(CompiledDef* d);

// The registers code may use, and the cells of constructions made up on
// the stack.
constexpr int CodeRegs = 64;
constexpr int CodeCells = 16;

// The most elements of a construction with build code, and the most
// values its code yields.
constexpr int MaxBuiltElements = 8;
constexpr int MaxBuilt = 2 * MaxBuiltElements;
// The bits of build code's Divisor: its apndl elements, from KeptShift on
// the elements kept (loop code), from TailShift on the values that are an
// apndl's second operand.
constexpr int KeptShift = 8;
constexpr int TailShift = 16;
constexpr uint32_t ElementBits = (1u << MaxBuiltElements) - 1;
// The most values a loop's commit lists by register (OCommit).
constexpr int MapCommit = 8;

// The construction build code chose, and which of its elements (bit i for
// element i) are apndl, given as their two operands, and which are calls,
// given as their arguments' values (see CallValues).
struct Built {
  CNode* Node;
  uint32_t Apndls;
  uint32_t Tails;  // the values that are an apndl's second operand
  uint32_t Calls;
};

// A construction's element that calls: a composition whose first step is
// read-only, or a construction of read-only elements, and whose rest is
// not. Build code yields that step's value (or its elements' values); the
// rest is then run on it in full. The number of those values; 0 where k is
// no such element.
inline int CallValues(const CNode* k) {
  if (k->K != KCompose || k->Index < 2 || IsReadOnly(k)) return 0;
  const CNode* first = k->Kids;
  if (first->K != KConstruct) return IsReadOnly(first) ? 1 : 0;
  if (Count(first) < 1 || Count(first) > MaxBuiltElements) return 0;
  for (int64_t i = 0; i < Count(first); i++)
    if (!IsReadOnly(&first->Kids[i])) return 0;
  return int(Count(first));
}
// The values a call's first step was yielded as, once its code is made
// (whatever is marked read-only since): by its shape alone.
inline int64_t CallArgValues(const CNode* k) { return k->Kids->K == KConstruct ? Count(k->Kids) : 1; }

// Whether every apndl among the elements that build code yielded makes its
// cell: its second operand (the bits of tails, over the values) a
// sequence, and a cell to be had for each without a report.
inline bool ApndlsCan(const Val* got, uint32_t apndls, uint32_t tails) {
  if (!apndls) return true;
  int cells = 0;
  for (uint32_t t = tails; t; t &= t - 1, cells++)
    if (got[__builtin_ctz(t)].Tag != LIST) return false;
  return CellsToHand(cells);
}

// An element owned in v from the values g of build code (ApndlsCan said
// yes): an apndl's cell made from its two operands, any other copied.
// Past the values it used.
inline const Val* OwnElement(const Val* g, bool apndl, Val& v) {
  if (!apndl) {
    CopyObject(v, *g);
    return g + 1;
  }
  MakeApndlCell(TakeCell(), g[0], g[1], v);
  return g + 2;
}

// c's code run on x (no bottom): the number of values, borrowed, put in
// out[0..]; 0 where it has none. Build code yields a construction's values
// and says in *built which construction they are, or ChoseBranch, the
// branch to run in *built. Loop code yields 1 where the loop is done, x
// holding the last state, else 0, x holding the state it reached.
int RunCode(const CodeInstr* code, const Val& x, Val* out, Built* built = nullptr);
constexpr int ChoseBranch = -1;
// Pipe code: an element's way through a pipe's EACH and FILTER steps
// (eval/nodes.h), the element (or the pair made up on the stack for it) in
// R[0], yields what is left of it, or says it is dropped: Skipped.
constexpr int Skipped = -2;
// Whether pipe c gets pipe code: read-only EACH and FILTER steps, one of
// them more than the pipe does at once without code (eval/codebuild.cpp).
// Made again once its names are bound, without the instructions binding
// them.
bool PipeCoded(const CNode* c);
