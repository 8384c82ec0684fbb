// Making borrowed code, build code and loop code (eval/code.h): from the
// nodes by the same shapes that borrowed evaluation follows, in the same
// order, so that names are bound and values computed just as there. It is
// run in eval/coderun.cpp.
#include "eval/code.h"

#include <cassert>
#include <cstring>

#include "eval/borrow.h"
#include "eval/codetidy.h"
#include "interp/stack.h"
#include "storage/ceiling.h"

namespace {
constexpr int MaxInstrs = 128;  // longer code: the node's kids get code of their own
constexpr int MaxRegs = CodeRegs;
constexpr int MaxCells = CodeCells;
constexpr int MaxInline = 4;   // read-only calls within calls whose code is copied in

// A chunk of code, on its block's chain.
struct CodeChunk {
  CodeChunk* Next;
  CodeInstr Instrs[1];
};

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

// The register of the computation just emitted, a pure one: where the same
// is had on every way to here already, that one's, the new one dropped.
int Reuse(Maker& m) {
  if (m.Failed || m.N == 0) return 0;
  CodeInstr key = m.Last();
  int d = key.D;
  key.D = 0;
  for (int i = m.AvailN - 1; i >= 0; i--) {
    CodeInstr had = m.Instrs[m.Avail[i]];
    int r = had.D;
    had.D = 0;
    if (std::memcmp(&had, &key, sizeof key) != 0) continue;
    m.N--;
    if (d == m.Regs - 1) m.Regs--;
    return r;
  }
  if (m.AvailN < MaxInstrs) m.Avail[m.AvailN++] = uint8_t(m.N - 1);
  return d;
}

// The register of element k of the construction made up on the stack in
// R[a], or -1 where R[a] is none or has no such element.
int KnownElement(const Maker& m, int a, int64_t k) {
  const Maker::Row& row = m.Known[a];
  if (k < 1 || k > row.N) return -1;
  int e = row.Base + int(k) - 1;
  return m.Src[e] ? m.Src[e] - 1 : e;
}

int Gen(Maker& m, CNode* c, int a);
void GenInto(Maker& m, CNode* kid, int a, int d);
bool GenInline(Maker& m, CNode* c, int a, int d);

// Whether R[a] is loop code's state, which is not in R[0] as a whole: only
// its elements may be picked.
bool Unpacked(const Maker& m, int a) { return a == 0 && m.Unpacked > 0; }

// The register of the state's element k, or a failure (loop code).
int StateElement(Maker& m, int64_t k) {
  if (k >= 1 && k <= m.Unpacked) return int(k);
  m.Failed = true;
  return 0;
}

// A node whose value the recursive evaluation computes (eval/borrow.cpp):
// selectors from the right, lengths compared with a constant.
int GenTree(Maker& m, CNode* c, int a) {
  if (Unpacked(m, a)) m.Failed = true;
  int d = m.Reg();
  m.Instrs[m.Emit(OPeek, d, a)].Node = c;
  return d;
}

// The first of the three instructions for c's op.
CodeOp PairFamily(const CNode* c) {
  if (c->Peek == PCompare) return OCompare;
  if (c->Peek != PArith) return OPair;
  switch (c->Param) {
    case 0: return OAdd;
    case 1: return OSub;
    case 2: return OMul;
    case 4: return OMod;
    case 5: return ODiv;
    default: return OPair;
  }
}

CodeOp PrimOp(PeekOp op) {
  switch (op) {
    case PNull: return ONull;
    case PNot: return ONot;
    case PTl: return OTl;
    case PLength: return OLength;
    default: return OPrim;
  }
}

// c's pair primitive on R[ra] and R[rb], a constant operand (the kid of
// a binary node) read where it stands.
int GenPair(Maker& m, const CNode* c, int ra, int rb, const Val* constA, const Val* constB) {
  int d = m.Reg();
  CodeOp family = PairFamily(c);
  if (constB && (family == OMod || family == ODiv) && constB->Tag == INT && constB->Int > 1) {
    // n / k for 0 <= n < 2^31 is (n * M) >> s, M = ceil(2^s / k), s = 31 +
    // ceil(log2 k): the error of M is below k, so below 2^s / n.
    int bits = 0;
    while ((int64_t(1) << bits) < constB->Int) bits++;
    int shift = 31 + bits;
    uint64_t k = uint64_t(constB->Int);
    CodeInstr& in = m.Instrs[m.Emit(family == OMod ? OModBy : ODivBy, d, ra, shift)];
    in.Divisor = constB->Int;
    in.Index = int64_t(((uint64_t(1) << shift) + k - 1) / k);
    return Reuse(m);
  }
  int variant = constA ? 2 : constB ? 1 : 0;
  CodeInstr& in = m.Instrs[m.Emit(CodeOp(family + variant), d, ra, rb)];
  in.P.Peek = c->Peek;
  in.P.Param = c->Param;
  if (constA) in.Const = constA;
  if (constB) in.Const = constB;
  return Reuse(m);
}

int GenBinary(Maker& m, CNode* c, int a) {
  CNode* ka = &c->Kids[0];
  CNode* kb = &c->Kids[1];
  bool constA = ka->Shape == SConst && ka->Const->Tag != BOTTOM;
  bool constB = kb->Shape == SConst && kb->Const->Tag != BOTTOM && !constA;
  int ra = constA ? 0 : Gen(m, ka, a);
  int rb = constB ? 0 : Gen(m, kb, a);
  if (c->Bits & UnboundBit) m.Instrs[m.Emit(OBindOp)].Node = c;
  return GenPair(m, c, ra, rb, constA ? ka->Const : nullptr, constB ? kb->Const : nullptr);
}

// A composition holding a construction made up on the stack.
int GenStacked(Maker& m, CNode* c, int a) {
  int r = a;
  int first = 0;
  int n = 0;
  for (int64_t i = 0; i < c->Index && !m.Failed; i++) {
    CNode* k = &c->Kids[i];
    if (!(k->Bits & StackBit)) {
      r = Gen(m, k, r);
      continue;
    }
    n = int(k->Index);
    first = m.Cells;
    m.Cells += n;
    if (m.Cells > MaxCells) m.Failed = true;
    int base = m.Regs;
    for (int j = 0; j < n; j++) m.Reg();
    for (int j = 0; j < n && !m.Failed; j++) GenInto(m, &k->Kids[j], r, base + j);
    int d = m.Reg();
    m.Instrs[m.Emit(OStack, d, base, n)].Index = first;
    if (!m.Failed) m.Known[d] = Maker::Row{uint8_t(base), uint8_t(n)};
    r = d;
  }
  m.Instrs[m.Emit(ONotStack, 0, r, n)].Index = first;
  return r;
}

// The value of kid on R[a] put in R[d]: the instruction that computes it
// writes there itself where it is new.
void GenInto(Maker& m, CNode* kid, int a, int d) {
  int fresh = m.Regs;
  int from = m.N;
  int r = Gen(m, kid, a);
  if (m.N > from && r >= fresh && !m.Joined[r] && m.Last().D == r) {
    m.Last().D = uint8_t(d);
    return;
  }
  m.Emit(OMove, d, r);
  if (!m.Joined[d]) m.Src[d] = uint8_t(r + 1);
}

bool IsFalse(const CNode* c) { return c->Shape == SConst && c->Const->Tag == BOOLEAN && !IsTrue(*c->Const); }

// The computations of a branch (those since had), kept for where the IF's
// value is true when the other branch is #f.
void KeepWhereTrue(Maker& m, int had, const CNode* other, int d) {
  if (!IsFalse(other)) return;
  m.TrueAvailN = m.AvailN - had;
  std::memcpy(m.TrueAvail, m.Avail + had, size_t(m.TrueAvailN));
  m.TrueReg = d;
}

// A test of R[t] on at the next instruction where true; what is had there.
int GenJumpFalse(Maker& m, int t) {
  int at = m.Emit(OJumpFalse, 0, t);
  if (m.TrueReg == t && m.AvailN + m.TrueAvailN <= MaxInstrs) {
    std::memcpy(m.Avail + m.AvailN, m.TrueAvail, size_t(m.TrueAvailN));
    m.AvailN += m.TrueAvailN;
  }
  m.TrueReg = -1;
  return at;
}

int GenIf(Maker& m, CNode* c, int a) {
  int t = Gen(m, &c->Kids[0], a);
  int had = m.AvailN;  // on both ways; past the test, more where it is true
  int test = GenJumpFalse(m, t);
  int d = m.Reg();
  m.Joined[d] = true;
  GenInto(m, &c->Kids[1], a, d);
  KeepWhereTrue(m, had, &c->Kids[2], d);
  m.AvailN = had;
  int skip = m.Emit(OJump);
  m.Instrs[test].Index = m.N;
  GenInto(m, &c->Kids[2], a, d);
  KeepWhereTrue(m, had, &c->Kids[1], d);
  m.AvailN = had;
  m.Instrs[skip].Index = m.N;
  m.TrueReg = IsFalse(&c->Kids[1]) || IsFalse(&c->Kids[2]) ? d : -1;
  return d;
}

// The register that holds c's value on R[a], with the code that puts it
// there.
int Gen(Maker& m, CNode* c, int a) {
  StackProbe();
  if (m.Failed) return 0;
  if (c->Shape == SVia) c = c->Kids;
  switch (c->Shape) {
    case SArg:
      if (Unpacked(m, a)) m.Failed = true;
      if (c->Bits & UnboundBit) m.Instrs[m.Emit(OBind)].Node = c;
      return a;
    case SConst: {
      int d = m.Reg();
      m.Instrs[m.Emit(OConst, d)].Const = c->Const;
      return Reuse(m);
    }
    case SSelect: {
      if (Unpacked(m, a)) return StateElement(m, c->Index);
      if (int e = KnownElement(m, a, c->Index); e >= 0) return e;
      int d = m.Reg();
      m.Instrs[m.Emit(OSelect, d, a)].Index = c->Index;
      return Reuse(m);
    }
    case SPath: {
      int r = a;
      int64_t i = 0;
      if (Unpacked(m, a)) r = StateElement(m, c->Kids[i++].Index);
      for (int e; i < c->Index && (e = KnownElement(m, r, c->Kids[i].Index)) >= 0; i++) r = e;
      for (; i < c->Index; i++) {
        int d = m.Reg();
        int64_t k = c->Kids[i].Index;
        if (i + 1 < c->Index && c->Kids[i + 1].Index <= 255) {
          // Two picks in one instruction.
          m.Instrs[m.Emit(OSelect2, d, r, int(c->Kids[++i].Index))].Index = k;
        } else {
          m.Instrs[m.Emit(OSelect, d, r)].Index = k;
        }
        r = Reuse(m);
      }
      return r;
    }
    case SBinary: return GenBinary(m, c, a);
    case SPrim: {
      if (Unpacked(m, a)) m.Failed = true;
      if (c->Bits & UnboundBit) m.Instrs[m.Emit(OBind)].Node = c;
      int d = m.Reg();
      const Maker::Row& row = m.Known[a];
      if (c->Peek == PAllAny && row.N > 0) {
        // Over a construction made up on the stack: its elements' registers.
        CodeInstr& in = m.Instrs[m.Emit(OAllAny, d, row.Base, row.N)];
        in.P.Param = c->Param;
        return d;
      }
      CodeInstr& in = m.Instrs[m.Emit(PrimOp(c->Peek), d, a)];
      in.P.Peek = c->Peek;
      in.P.Param = in.Op == ONull ? 0 : c->Param;
      return Reuse(m);
    }
    case SPeek: break;
    default: m.Failed = true; return 0;
  }
  switch (c->K) {
    case KUser: {
      if (Unpacked(m, a)) m.Failed = true;
      int d = m.Reg();
      if (GenInline(m, c, a, d)) return d;
      m.Instrs[m.Emit(OCall, d, a)].Node = c;
      return d;
    }
    case KPrim: {
      if (Unpacked(m, a)) m.Failed = true;
      if (c->Bits & UnboundBit) m.Instrs[m.Emit(OBind)].Node = c;
      // A pair made up on the stack: the primitive on its two registers.
      if (m.Known[a].N == 2) return GenPair(m, c, KnownElement(m, a, 1), KnownElement(m, a, 2), nullptr, nullptr);
      int d = m.Reg();
      CodeInstr& in = m.Instrs[m.Emit(OPairOf, d, a)];
      in.P.Peek = c->Peek;
      in.P.Param = c->Param;
      return Reuse(m);
    }
    case KSelect: return GenTree(m, c, a);
    case KBinary: {
      // A length compared with a constant counts only the cells it needs.
      for (int side = 0; side < 2; side++)
        if (c->Kids[side].K == KPrim && c->Kids[side].Peek == PLength) return GenTree(m, c, a);
      return GenBinary(m, c, a);
    }
    case KCompose: {
      if (c->Index == 0) break;
      if (c->Bits & StackBit) return GenStacked(m, c, a);
      int r = a;
      for (int64_t i = 0; i < c->Index; i++) r = Gen(m, &c->Kids[i], r);
      return r;
    }
    case KIf: return GenIf(m, c, a);
    default: break;
  }
  m.Failed = true;
  return 0;
}

// A read-only user function's code copied in, its value put in R[d]:
// false, with nothing made, where its block is not read-only now, it is
// being copied in already (a recursion made since), or the code would be
// too long.
bool GenInline(Maker& m, CNode* c, int a, int d) {
  const Node* n = c->Fn;
  const CompiledDef* def = n->Compiled;
  if (!m.CopyCalls || !def || def->Epoch != LoweringEpoch || !IsReadOnly(def->Root) || m.Inlined >= MaxInline)
    return false;
  for (int i = 0; i < m.Inlined; i++)
    if (m.Inlining[i] == n) return false;
  Maker saved = m;
  int guard = m.Emit(OInline, d, a);
  m.Instrs[guard].Node = c;
  m.Instrs[guard].Divisor = int32_t(def->Id);
  m.Inlining[m.Inlined++] = n;
  // R[d] is written on two ways, the copied code's and the call's; what
  // the copied code computed is not had on the call's.
  m.Joined[d] = true;
  int had = m.AvailN;
  GenInto(m, def->Root, a, d);
  m.AvailN = had;
  m.Inlined--;
  if (m.Failed || m.N > 255) {
    m = saved;
    return false;
  }
  m.Instrs[guard].B = uint8_t(m.N);
  m.Copied = true;
  return true;
}

// The values build code yields for element k of a construction: its own,
// apndl's two operands, a call's argument (with calls), or -1 for none.
int ElementValues(CNode* k, bool calls) {
  if (ApndlOf(k)) return 2;
  if (IsReadOnly(k)) return 1;
  int n = calls ? CallValues(k) : 0;
  return n ? n : -1;
}

// Whether a name in c is still to be bound.
bool HasUnbound(const CNode* c) {
  if (c->Bits & UnboundBit) return true;
  for (int64_t i = 0; HasKids(c) && i < Count(c); i++)
    if (HasUnbound(&c->Kids[i])) return true;
  return false;
}

// Whether c gets build code: a construction of read-only elements, apndl
// of read-only operands or (with calls) calls (not one made up on the
// stack, whose composition's code covers it), or an IF with a read-only
// test between two such nodes. The values come before any call runs, so
// past a call no name may be still to bind: the walker binds it only once
// the call is made (it would print it otherwise where the call fails).
bool Builds(CNode* c, bool calls = true) {
  if (c->K == KIf) return IsReadOnly(&c->Kids[0]) && Builds(&c->Kids[1], calls) && Builds(&c->Kids[2], calls);
  if (c->K != KConstruct || (c->Bits & StackBit) || Count(c) < 1 || Count(c) > MaxBuiltElements) return false;
  int values = 0;
  bool called = false;
  for (int64_t i = 0; i < Count(c); i++) {
    CNode* k = &c->Kids[i];
    int n = ElementValues(k, calls);
    if (n < 0 || (called && HasUnbound(k))) return false;
    called = called || (!IsReadOnly(k) && !ApndlOf(k));
    values += n;
  }
  return values <= MaxBuilt;
}

// An IF whose branch is a further IF of a read-only test, such as a chain
// of ELSIFs: one run of its code chooses the branch, a construction built
// as build code builds it, any other branch then run the general way.
bool TestsOnly(CNode* c) { return c->K == KIf && IsReadOnly(&c->Kids[0]); }
bool Chooses(CNode* c) {
  return TestsOnly(c) && !IsReadOnly(c) && (TestsOnly(&c->Kids[1]) || TestsOnly(&c->Kids[2]));
}

// Build code: each element into a register of a row of its own (an apndl
// its two operands, its op bound after them as apndl binds it), the row
// returned; an IF's test, then each branch's code.
void GenBuild(Maker& m, CNode* c) {
  if (m.Failed) return;
  if (!TestsOnly(c) && !Builds(c)) {
    // A branch to run the general way (never in loop code, whose body
    // builds throughout).
    assert(m.LoopTop < 0 && "a loop's body builds");
    m.Instrs[m.Emit(OReturnAll)].Node = c;
    return;
  }
  if (c->K == KIf) {
    int t = Gen(m, &c->Kids[0], 0);
    int had = m.AvailN;
    int test = GenJumpFalse(m, t);
    GenBuild(m, &c->Kids[1]);
    m.AvailN = had;
    m.Instrs[test].Index = m.N;
    return GenBuild(m, &c->Kids[2]);
  }
  int n = int(Count(c));
  // Loop code: an element that is the state's own element in its place
  // is kept, with no value.
  uint32_t kept = 0;
  for (int j = 0; m.LoopTop >= 0 && j < n; j++) {
    const CNode* k = &c->Kids[j];
    if (k->Shape == SSelect && k->Index == j + 1 && !(k->Bits & UnboundBit)) kept |= uint32_t(1) << j;
  }
  int vals = 0;
  for (int j = 0; j < n; j++) vals += kept >> j & 1 ? 0 : ElementValues(&c->Kids[j], true);
  // Loop code's values stay where they are computed, their registers
  // listed in the commit (MapCommit), where some would need a move into a
  // row: one computed before, or a state's element.
  bool mapped = m.LoopTop >= 0 && vals <= MapCommit;
  Maker before = mapped ? m : Maker{};
  bool moves = false;
  uint8_t map[MapCommit] = {};
  int base = 0;
  int v = 0;
  uint32_t apndls = 0;
  uint32_t tails = 0;
  uint32_t calls = 0;
  auto put = [&](CNode* kid) {
    if (!mapped) {
      GenInto(m, kid, 0, v++);
      return;
    }
    int fresh = m.Regs;
    int from = m.N;
    int r = Gen(m, kid, 0);
    moves = moves || !(m.N > from && r >= fresh && !m.Joined[r] && m.Last().D == r);
    map[v++ - base] = uint8_t(r);
  };
  for (int attempt = 0; attempt < 2; attempt++) {
    base = m.Regs;
    for (int j = 0; !mapped && j < vals; j++) m.Reg();
    v = base;
    apndls = tails = calls = 0;
    for (int j = 0; j < n && !m.Failed; j++) {
      if (kept >> j & 1) continue;
      CNode* k = &c->Kids[j];
      CNode* a = ApndlOf(k);
      if (!a && !IsReadOnly(k)) {
        // A call: its argument's values (never in loop code, whose body
        // builds without calls).
        assert(m.LoopTop < 0 && CallValues(k) > 0 && "an element that calls");
        calls |= uint32_t(1) << j;
        CNode* first = k->Kids;
        if (first->K != KConstruct) put(first);
        else
          for (int64_t i = 0; i < Count(first); i++) put(&first->Kids[i]);
        continue;
      }
      if (!a) {
        put(k);
        continue;
      }
      apndls |= uint32_t(1) << j;
      tails |= uint32_t(1) << (v + 1 - base);
      put(&a->Kids[0]);
      put(&a->Kids[1]);
      if (a->Bits & UnboundBit) m.Instrs[m.Emit(OBindOp)].Node = a;
    }
    if (!mapped || moves) break;
    // Every value computed where a row could have it: made again so.
    m = before;
    mapped = false;
  }
  if (m.LoopTop >= 0) {
    // Loop code: the values become the state, and the loop goes on.
    if (n != m.Unpacked) m.Failed = true;
    assert(m.LoopTop == 1 && "a loop goes on past its Unpack");
    CodeInstr& in = m.Instrs[m.Emit(OCommit, n, mapped ? 0 : base, vals)];
    in.Divisor = int32_t(apndls | kept << KeptShift | tails << TailShift);
    if (mapped) std::memcpy(&in.Index, map, sizeof map);
    return;
  }
  CodeInstr& ret = m.Instrs[m.Emit(OReturnAll, int(calls), base, vals)];
  ret.Node = c;
  ret.Divisor = int32_t(apndls | tails << TailShift);
}

// The number of elements of every construction of build code c, or 0
// where they differ.
int64_t BuiltCount(const CNode* c) {
  if (c->K != KIf) return Count(c);
  int64_t n = BuiltCount(&c->Kids[1]);
  return n == BuiltCount(&c->Kids[2]) ? n : 0;
}

// Whether WHILE c gets loop code: a read-only test, and a body with build
// code whose constructions have as many elements each.
bool Loops(CNode* c) {
  return c->K == KWhile && IsReadOnly(&c->Kids[0]) && Builds(&c->Kids[1], false) && BuiltCount(&c->Kids[1]) > 0;
}

// Loop code: the state taken in, then at the top of each step the test
// and the body, whose constructions go back to the top; past the test, the
// state put back.
void GenLoop(Maker& m, CNode* c) {
  int n = int(BuiltCount(&c->Kids[1]));
  m.Unpacked = n;
  m.Regs = 1 + n;
  m.Emit(OUnpack, 0, 0, n);
  m.LoopTop = m.N;
  m.Emit(OPoll);
  int t = Gen(m, &c->Kids[0], 0);
  int done = GenJumpFalse(m, t);
  GenBuild(m, &c->Kids[1]);
  m.Instrs[done].Index = m.N;
  m.Emit(OPack, 0, 0, n);
}

// c's code in m: loop code for a WHILE, build code where c is not
// read-only.
void GenCode(Maker& m, CNode* c) {
  if (c->K == KWhile) return GenLoop(m, c);
  if (!IsReadOnly(c)) return GenBuild(m, c);
  int r = Gen(m, c, 0);
  m.Emit(OReturn, 0, r);
}

// Whether borrowed evaluation of c goes on into its kids, whose code is
// then part of c's.
bool Inlines(const CNode* c) { return c->Shape == SPeek || c->Shape == SVia || c->Shape == SBinary; }

// Where code goes: counted only, or written (from Base on, or nowhere when
// none could be had: the nodes then have none).
struct CodeOut {
  bool Write;
  CodeInstr* Base;
  size_t Used;
};

// c's code, true when it has some; apart, so that the maker's room is not
// in every frame of the walk over the nodes.
__attribute__((noinline)) bool MakeOne(CNode* c, CodeOut& out) {
  Maker m;
  GenCode(m, c);
  if (m.Failed && m.Copied) {
    // The calls' code copied in may have left too little room for the
    // rest: made again with every call a call.
    m = Maker{};
    m.CopyCalls = false;
    GenCode(m, c);
  }
  // Code that would only hand the node to the recursive evaluation, or
  // apply a pair primitive to the argument, is not made: the recursive
  // evaluation does that at once.
  bool worth = !(m.N == 2 && (m.Instrs[0].Op == OPeek || m.Instrs[0].Op == OPairOf));
  if (m.Failed || !worth) return false;
  m.N = TidyCode(m.Instrs, m.N, 1 + m.Unpacked);
  if (out.Write && out.Base) {
    std::memcpy(out.Base + out.Used, m.Instrs, size_t(m.N) * sizeof(CodeInstr));
    c->Code = out.Base + out.Used;
  }
  out.Used += size_t(m.N);
  return true;
}

// Code for c when it may be evaluated on its own (the kids of a node with
// code are evaluated as part of it), and for the nodes below: a node of the
// shape SPeek, or one with build code.
void MakeFor(CNode* c, bool within, CodeOut& out) {
  StackProbe();
  if (out.Write) c->Code = nullptr;
  bool wanted = c->Shape == SPeek || (!IsReadOnly(c) && (Builds(c) || Chooses(c))) || Loops(c);
  bool coded = !within && wanted && MakeOne(c, out);
  if (!HasKids(c)) return;
  bool kidsWithin = IsReadOnly(c) && Inlines(c) && (coded || within);
  for (int64_t i = 0; i < Count(c); i++) MakeFor(&c->Kids[i], kidsWithin, out);
}
}  // namespace

void MakeCode(CompiledDef* d) {
  // Counted first, then made into one chunk of the size counted.
  CodeOut count{false, nullptr, 0};
  MakeFor(d->Root, false, count);
  CodeChunk* chunk = nullptr;
  if (count.Used) chunk = static_cast<CodeChunk*>(AllocHostBlock(sizeof(CodeChunk) + count.Used * sizeof(CodeInstr)));
  d->CodeBound = NamesBound;
  CodeOut out{true, chunk ? chunk->Instrs : nullptr, 0};
  MakeFor(d->Root, false, out);
  assert((!chunk || out.Used == count.Used) && "code is made as it was counted");
  if (!chunk) return;
  chunk->Next = static_cast<CodeChunk*>(d->Code);
  d->Code = chunk;
}

void CodeRebound(CompiledDef* d) {
  if (d->Remade >= MaxRemade) return;
  d->Remade++;
  MakeCode(d);
}

void FreeCode(CompiledDef* d) {
  auto* chunk = static_cast<CodeChunk*>(d->Code);
  while (chunk) {
    CodeChunk* next = chunk->Next;
    FreeHostBlock(chunk);
    chunk = next;
  }
  d->Code = nullptr;
}
