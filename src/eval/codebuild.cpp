// Making build code and loop code (eval/code.h): constructions, the IFs
// that choose between them, and WHILE loops over a state held once, from
// the nodes in the order borrowed evaluation follows, as in eval/code.cpp.
#include <cassert>
#include <cstring>

#include "eval/codemake.h"

namespace codemake {
// The values build code yields for element k of a construction: its own,
// apndl's two operands, a call's argument (with calls), or -1 for none.
int ElementValues(CNode* k, bool calls) {
  if (ApndlOf(k)) return 2;
  if (IsReadOnly(k)) return 1;
  int n = calls ? CallValues(k) : 0;
  return n ? n : -1;
}

// Whether c gets build code: a construction of read-only elements, apndl
// of read-only operands or (with calls) calls (not one made up on the
// stack, whose composition's code covers it), or an IF with a read-only
// test between two such nodes. The values come before any call runs, so
// past a call no name may be still to bind: the walker binds it only once
// the call is made (it would print it otherwise where the call fails).
bool Builds(CNode* c, bool calls) {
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

// Loop code's commit as an instruction for each element that changes
// (OTakeApndl, OTakeValue, OTakeTail), from the n elements' values (regs,
// in element order, an apndl's two; tailOf: the register each is the tail
// of, where it was just computed so): the apndl first, as the one
// instruction that may stop the code, before anything changed; then the
// values owned apart; then the tails, which drop cells that the values
// before may be parts of; the last then puts those owned apart in. False
// where it cannot be so: more apndls, or a value read from another element
// after that one has changed.
bool GenTakes(Maker& m, int n, uint32_t kept, uint32_t apndls, const uint8_t* regs, const uint8_t* tailOf) {
  if (m.Failed || (apndls & (apndls - 1))) return false;  // more than one
  struct Take {
    CodeOp Op;
    uint8_t D, A, B;
  } takes[MaxBuiltElements + 1];
  int count = 0;
  int at[MaxBuiltElements];  // where each element's values start in regs
  for (int j = 0, v = 0; j < n; j++) {
    at[j] = v;
    v += kept >> j & 1 ? 0 : apndls >> j & 1 ? 2 : 1;
  }
  auto changes = [&](int j) { return !(kept >> j & 1) && regs[at[j]] != 1 + j; };
  auto tail = [&](int j) { return changes(j) && !(apndls >> j & 1) && tailOf[at[j]] == 1 + j; };
  for (int j = 0; j < n; j++)
    if (!(kept >> j & 1) && apndls >> j & 1) takes[count++] = {OTakeApndl, uint8_t(1 + j), regs[at[j]], regs[at[j] + 1]};
  for (int j = 0; j < n; j++)
    if (changes(j) && !(apndls >> j & 1) && !tail(j)) takes[count++] = {OTakeValue, uint8_t(1 + j), regs[at[j]], 0};
  for (int j = 0; j < n; j++)
    if (tail(j)) takes[count++] = {OTakeTail, uint8_t(1 + j), regs[at[j]], 0};
  if (count == 0) takes[count++] = {OJump, 0, 0, 0};
  // Where each element first changes: an apndl onto itself, a value or a
  // tail at its own instruction, one owned apart past the last.
  int changed[MaxBuiltElements + 1];
  for (int j = 0; j <= n; j++) changed[j] = count;
  for (int i = 0; i < count; i++) {
    const Take& t = takes[i];
    if (t.Op == OTakeTail || t.Op == OTakeValue || (t.Op == OTakeApndl && t.B == t.D)) changed[t.D] = i;
  }
  auto later = [&](int r, const Take& t, int i) { return r > n || r == t.D || changed[r] > i; };
  for (int i = 0; i < count; i++) {
    const Take& t = takes[i];
    if (t.Op == OJump) continue;
    if (!later(t.A, t, i) || (t.Op == OTakeApndl && !later(t.B, t, i))) return false;
  }
  for (int i = 0; i < count; i++) m.Emit(takes[i].Op, takes[i].D, takes[i].A, takes[i].B);
  // On past OUnpack; natively past OPoll too, since the last take polls.
#ifdef __EMSCRIPTEN__
  m.Last().Index = 1;
#else
  m.Last().Index = takes[count - 1].Op == OJump ? 1 : 2;
#endif
  return true;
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
  // Loop code's values stay where they are computed: each element then
  // takes its own (GenTakes), or else the commit lists their registers
  // (MapCommit) where some would need a move into a row: one computed
  // before, or a state's element.
  bool mapped = m.LoopTop >= 0 && vals <= MaxBuilt;
  Maker before = mapped ? m : Maker{};
  bool moves = false;
  uint8_t map[MaxBuilt] = {};
  uint8_t tailOf[MaxBuilt] = {};  // the register a value is the tail of, just computed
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
    bool made = m.N > from && r >= fresh && !m.Joined[r] && m.Last().D == r;
    moves = moves || !made;
    tailOf[v - base] = made && m.Last().Op == OTl ? m.Last().A : 0;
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
    if (!mapped) break;
    if (n == m.Unpacked && GenTakes(m, n, kept, apndls, map, tailOf)) return;
    if (moves && vals <= MapCommit) break;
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
    if (mapped) std::memcpy(&in.Index, map, MapCommit);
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
  m.Unpacked = m.Given = n;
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

// Pipe code: the steps in order on R[0], a FILTER's test on to OSkip where
// false, the value left returned. A pair made up on the stack for each
// element is known as such: its halves are read where they are.
void GenPipe(Maker& m, CNode* c) {
  if (PipeFirst(c)) {
    m.Emit(OHalves);
    m.Regs = 1 + (m.Given = 2);
    m.Known[0] = Maker::Row{1, 2};
  }
  int v = 0;
  int skips[MaxInstrs];
  int n = 0;
  for (int64_t k = PipeFirst(c); k < PipeEnd(c) && !m.Failed; k++) {
    CNode* s = &c->Kids[k];
    if (s->K == KFilter) skips[n++] = GenJumpFalse(m, Gen(m, s->Kids, v));
    else v = Gen(m, s->Kids, v);
  }
  m.Emit(OReturn, 0, v);
  int skip = m.Emit(OSkip);
  for (int i = 0; i < n; i++) m.Instrs[skips[i]].Index = skip;
}

}  // namespace codemake

// Pipe code where every step computes by borrowed evaluation, and some
// step is more than the pipe does at once without code: a selector or a
// one-value primitive, or a pair primitive on the halves of its source's
// pairs as the first step.
bool PipeCoded(const CNode* c) {
  if (c->K != KPipe) return false;
  int64_t first = PipeFirst(c);
  int64_t end = PipeEnd(c);
  bool more = false;
  for (int64_t k = first; k < end; k++) {
    const CNode* s = &c->Kids[k];
    const CNode* f = s->Kids;
    if ((s->K != KEach && s->K != KFilter) || !IsReadOnly(f)) return false;
    bool halves = k == first && first > 0 && f->K == KPrim && f->Peek >= FirstPairPeek;
    more = more || !(f->Shape <= SPath || f->Shape == SPrim || halves);
  }
  return more;
}
