// Making code (eval/code.h), shared by the units that make it: the maker,
// which owns the instructions being made and what is known of registers on
// the way, and the functions that make code from a node. Borrowed code is
// made in eval/code.cpp, build and loop code in eval/codebuild.cpp.
#pragma once
#include "eval/code.h"

namespace codemake {
constexpr int MaxInstrs = 128;  // longer code: the node's kids get code of their own
constexpr int MaxRegs = CodeRegs;
constexpr int MaxCells = CodeCells;
constexpr int MaxInline = 4;   // read-only calls within calls whose code is copied in

struct Maker {
  CodeInstr Instrs[MaxInstrs + 1];  // the last one is written over once code is too long
  int N = 0;
  int Regs = 1;  // R[0] is the argument
  bool Joined[MaxRegs] = {};  // written on two ways (an IF's value)
  int Cells = 0;
  bool Failed = false;
  bool CopyCalls = true;  // whether calls' code may be copied in
  bool Copied = false;    // whether some was
  // Loop code: R[0] holds nothing, the state's Unpacked elements are in
  // R[1..]; each construction of the body goes on at LoopTop.
  int Unpacked = 0;
  int LoopTop = -1;
  // The registers from R[1] on that the code is given (loop code's state,
  // pipe code's halves), which tidying leaves as they are.
  int Given = 0;
  // The definitions whose code is being copied in, innermost last.
  const Node* Inlining[MaxInline];
  int Inlined = 0;
  // The computations had on every way to here (the instructions at these
  // places), so that the same one again reads the first's register: an
  // IF's branch drops its own at its end, copied-in code its own.
  uint8_t Avail[MaxInstrs];
  int AvailN = 0;
  // Those of an IF's one branch whose other is #f, had wherever the IF's
  // value (TrueReg) is true: on past a test of it.
  uint8_t TrueAvail[MaxInstrs];
  int TrueAvailN = 0;
  int TrueReg = -1;
  // A register holding a construction made up on the stack: its elements'
  // registers; and a register a move filled: its source plus 1. So an
  // element picked from such a construction is read where it was computed.
  struct Row {
    uint8_t Base, N;
  } Known[MaxRegs] = {};
  uint8_t Src[MaxRegs] = {};

  int Emit(CodeOp op, int d = 0, int a = 0, int b = 0) {
    int at = N < MaxInstrs ? N++ : MaxInstrs;
    if (at == MaxInstrs) Failed = true;
    CodeInstr& in = Instrs[at];
    in = CodeInstr{};
    in.Op = op;
    in.D = uint8_t(d);
    in.A = uint8_t(a);
    in.B = uint8_t(b);
    return at;
  }
  CodeInstr& Last() { return Instrs[N - 1]; }
  int Reg() {
    if (Regs >= MaxRegs) Failed = true;
    return Failed ? 0 : Regs++;
  }
};

// The register that holds c's value on R[a], with the code that puts it
// there; the same into R[d].
int Gen(Maker& m, CNode* c, int a);
void GenInto(Maker& m, CNode* kid, int a, int d);
// A test of R[t] on at the next instruction where true; what is had there.
int GenJumpFalse(Maker& m, int t);

// Build, loop and pipe code (eval/codebuild.cpp): whether a node gets it,
// and the making.
bool Builds(CNode* c, bool calls = true);
bool Chooses(CNode* c);
bool Loops(CNode* c);
void GenBuild(Maker& m, CNode* c);
void GenLoop(Maker& m, CNode* c);
void GenPipe(Maker& m, CNode* c);
}  // namespace codemake
