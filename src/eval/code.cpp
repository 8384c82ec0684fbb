// Making borrowed code (eval/code.h), and making code in general: from the
// nodes by the same shapes that borrowed evaluation follows, in the same
// order, so that names are bound and values computed just as there. It is
// run in eval/coderun.cpp.
#include "eval/code.h"
#include "eval/codemake.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "eval/borrow.h"
#include "eval/codetidy.h"
#include "interp/stack.h"
#include "storage/ceiling.h"

namespace codemake {

// A chunk of code, on its block's chain.
struct CodeChunk {
  CodeChunk* Next;
  CodeInstr Instrs[1];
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

// c's code in m: loop code for a WHILE, pipe code for a pipe, build code
// where c is not read-only.
void GenCode(Maker& m, CNode* c) {
  if (c->K == KWhile) return GenLoop(m, c);
  if (c->K == KPipe) return GenPipe(m, c);
  if (!IsReadOnly(c)) return GenBuild(m, c);
  int r = Gen(m, c, 0);
  m.Emit(OReturn, 0, r);
}

// Whether borrowed evaluation of c goes on into its kids, whose code is
// then part of c's.
bool Inlines(const CNode* c) { return c->Shape == SPeek || c->Shape == SVia || c->Shape == SBinary; }

// Where code goes as it is made: a room of its own, grown as needed, with
// the nodes whose code it is and where theirs starts, all of it put into
// one chunk once made. Failed: no room could be had (the nodes then have
// no code).
struct CodeOut {
  CodeInstr* Instrs = nullptr;
  size_t Used = 0;
  size_t Room = 0;
  struct Made {
    CNode* Node;
    size_t At;
  }* Nodes = nullptr;
  size_t Count = 0;
  size_t NodeRoom = 0;
  bool Failed = false;
};

// Room for need items of each bytes in *block (holding *room), grown by
// doubling; false where none can be had.
bool Grow(void** block, size_t* room, size_t need, size_t each) {
  if (need <= *room) return true;
  size_t n = std::max(need, *room * 2 + 64);
  void* bigger = AllocHostBlock(n * each);
  if (!bigger) return false;
  if (*block) std::memcpy(bigger, *block, *room * each);
  FreeHostBlock(*block);
  *block = bigger;
  *room = n;
  return true;
}

// c's code put in out.
void Keep(CNode* c, const Maker& m, CodeOut& out) {
  void* instrs = out.Instrs;
  void* nodes = out.Nodes;
  bool room = Grow(&instrs, &out.Room, out.Used + size_t(m.N), sizeof(CodeInstr)) &&
              Grow(&nodes, &out.NodeRoom, out.Count + 1, sizeof(CodeOut::Made));
  out.Instrs = static_cast<CodeInstr*>(instrs);
  out.Nodes = static_cast<CodeOut::Made*>(nodes);
  if (!room) {
    out.Failed = true;
    return;
  }
  std::memcpy(out.Instrs + out.Used, m.Instrs, size_t(m.N) * sizeof(CodeInstr));
  out.Nodes[out.Count++] = CodeOut::Made{c, out.Used};
  out.Used += size_t(m.N);
}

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
  m.N = TidyCode(m.Instrs, m.N, 1 + m.Given);
  if (!out.Failed) Keep(c, m, out);
  return true;
}

// Code for c when it may be evaluated on its own (the kids of a node with
// code are evaluated as part of it), and for the nodes below: a node of the
// shape SPeek, or one with build code.
void MakeFor(CNode* c, bool within, CodeOut& out) {
  StackProbe();
  c->Code = nullptr;
  bool wanted = c->Shape == SPeek || (!IsReadOnly(c) && (Builds(c) || Chooses(c))) || Loops(c) || PipeCoded(c);
  bool coded = !within && wanted && MakeOne(c, out);
  if (!HasKids(c)) return;
  bool kidsWithin = IsReadOnly(c) && Inlines(c) && (coded || within);
  for (int64_t i = 0; i < Count(c); i++) MakeFor(&c->Kids[i], kidsWithin, out);
}
}  // namespace codemake

using namespace codemake;

void MakeCode(CompiledDef* d) {
  CodeOut out;
  d->CodeBound = NamesBound;
  MakeFor(d->Root, false, out);
  CodeChunk* chunk = nullptr;
  if (!out.Failed && out.Used)
    chunk = static_cast<CodeChunk*>(AllocHostBlock(sizeof(CodeChunk) + out.Used * sizeof(CodeInstr)));
  if (chunk) {
    std::memcpy(chunk->Instrs, out.Instrs, out.Used * sizeof(CodeInstr));
    for (size_t i = 0; i < out.Count; i++) out.Nodes[i].Node->Code = chunk->Instrs + out.Nodes[i].At;
    chunk->Next = static_cast<CodeChunk*>(d->Code);
    d->Code = chunk;
  }
  FreeHostBlock(out.Instrs);
  FreeHostBlock(out.Nodes);
}

bool CodeRebound(CompiledDef* d) {
  if (d->Remade >= MaxRemade) return false;
  d->Remade++;
  MakeCode(d);
  return true;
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
