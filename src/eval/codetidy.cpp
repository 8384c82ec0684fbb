// Tidying code once made (eval/code.h): moves and constructions made up on
// the stack that nothing reads are dropped, a value moved into a
// construction is computed where it goes, a negation goes into the test it
// negates, a test followed by its jump becomes one instruction, and so do
// two null tests joined by all or any; then the passes over what holds on
// every way through the code (eval/codeflow.cpp). None of it changes what
// the code computes or where it stops.
#include "eval/codetidy.h"

#include "eval/tidy.h"

#include <algorithm>
#include <cassert>
#include <cstring>

uint16_t Form(const CodeInstr& in) {
  switch (in.Op) {
    case OSelect:
    case OFirst:
    case OSecond:
    case OSelect2:
    case OPrim:
    case ONull:
    case ONot:
    case OTl:
    case OLength:
    case OPairOf:
    case OCall:
    case OPeek:
    case OModBy:
    case ODivBy: return ReadA | WriteD;
    case OConst: return WriteD | (in.Const->Tag != BOTTOM ? Removable : 0);
    case OBind:
    case OBindOp:
    case OPoll:
    case OUnpack: return 0;
    case OPair: return ReadA | ReadB | WriteD;
    case OPairConst: return ReadA | WriteD;
    case OConstPair: return ReadB | WriteD;
    case OInline: return ReadA | WriteD | JumpB;
    case OInlineOwn: return WriteD | JumpB;
    case OStack: return ReadRow | WriteD | Removable;
    case ONotStack: return ReadA;
    case OJumpFalse: return ReadA | JumpIndex;
    case OJump: return JumpIndex;
    case OMove: return ReadA | WriteD | Removable;
    case OReturn: return ReadA;
    case OReturnAll: return ReadRow;
    case OCommit: return ReadRow;  // on at 1, always
    case OPack: return ReadState;
    case OAllAny: return ReadRow | WriteD;
    case OJumpCompare: return ReadA | ReadB | JumpD;
    case OJumpCompareConst:
    case OJumpNull: return ReadA | JumpD;
    case OJumpAllAny: return ReadRow | JumpD;
    case OJumpNulls: return ReadA | ReadB | JumpD;
    case OTakeApndl: return ReadA | ReadB | (in.Index ? JumpIndex : 0);
    case OTakeValue:
    case OTakeTail: return ReadA | (in.Index ? JumpIndex : 0);
    case OMoveHead: return ReadA | ReadB | (in.Index ? JumpIndex : 0);
    case OSkip:
    case OHalves: return 0;
    default: break;
  }
  if (in.Op >= OCompare && in.Op <= OConstDiv) {
    int variant = (in.Op - OCompare) % 3;
    return WriteD | (variant == 0 ? ReadA | ReadB : variant == 1 ? ReadA : ReadB);
  }
  assert(false && "every instruction has a form");
  return 0;
}

bool Straight(const Tidy& t, int i) {
  for (int j = 0; j < t.N; j++)
    if (Target(t.In[j]) == i) return false;
  return true;
}

int WriterOf(const Tidy& t, int r) {
  int at = -1;
  for (int i = 0; i < t.N; i++)
    if (t.Written(i, r)) {
      if (at >= 0) return -1;
      at = i;
    }
  return at;
}

void Writers(const Tidy& t, int* writer) {
  bool more[256] = {};
  std::memset(writer, 0xff, 256 * sizeof(int));
  for (int i = 0; i < t.N; i++) {
    if (!(Form(t.In[i]) & WriteD)) continue;
    int r = t.In[i].D;
    more[r] = more[r] || writer[r] >= 0;
    writer[r] = i;
  }
  for (int r = 0; r < 256; r++)
    if (more[r]) writer[r] = -1;
}

namespace {
// Instructions whose register nothing reads, where dropping them changes
// nothing else; a construction made up on the stack whose elements are all
// read where they are, with the checks for it, and copied-in code whose
// argument it was then stops where its definition is not the one copied.
bool DropUnread(Tidy& t) {
  t.Count();
  bool dropped = false;
  for (int i = 0; i < t.N; i++) {
    const CodeInstr& in = t.In[i];
    if (!(Form(in) & Removable) || in.D < t.Fixed) continue;
    int reads = t.Reads[in.D];
    if (in.Op == OStack)
      for (int j = 0; j < t.N; j++) {
        const CodeInstr& u = t.In[j];
        if (u.Op == OInline && u.A == in.D) reads--;
      }
    if (reads > 0) continue;
    t.Dead[i] = dropped = true;
    if (in.Op != OStack) continue;
    for (int j = 0; j < t.N; j++) {
      CodeInstr& u = t.In[j];
      if (u.Op == OInline && u.A == in.D) u.Op = OInlineOwn;
      if (u.Op == ONotStack && u.Index == in.Index) t.Dead[j] = true;
    }
  }
  if (dropped) t.Compact();
  return dropped;
}

// A move of R[s] to R[d] at p whose source is computed in the code just
// before it, nothing else reading s nor touching d there, and no way out of
// that code but through p: that code computes into R[d], the move dropped.
bool Coalesce(Tidy& t, int p) {
  const CodeInstr& mv = t.In[p];
  int s = mv.A;
  int d = mv.D;
  if (mv.Op != OMove || s < t.Fixed || d < t.Fixed || s == d) return false;
  int first = -1;
  for (int i = 0; i < t.N; i++) {
    bool reads = false;
    bool row = false;
    ForReads(t.In[i], [&](int r) { reads |= r == s; });
    if (Form(t.In[i]) & (ReadRow | ReadState)) ForReads(t.In[i], [&](int r) { row |= r == s; });
    if (row) return false;  // a row is read where it stands
    bool writes = t.Written(i, s);
    if (i == p || (!reads && !writes)) continue;
    if (i > p) return false;  // read after the move
    if (first < 0 && reads) return false;
    if (first < 0) first = i;
  }
  if (first < 0) return false;
  for (int i = first; i < p; i++) {
    bool touches = t.Written(i, d);
    ForReads(t.In[i], [&](int r) { touches |= r == d; });
    int to = Target(t.In[i]);
    if (touches || (to >= 0 && (to < first || to > p))) return false;
    if (t.In[i].Op == OReturn || t.In[i].Op == OReturnAll || t.In[i].Op == OCommit || t.In[i].Op == OSkip)
      return false;  // a way out
  }
  for (int i = first; i < p; i++) {
    CodeInstr& in = t.In[i];
    uint16_t form = Form(in);
    if ((form & ReadA) && in.A == s) in.A = uint8_t(d);
    if ((form & ReadB) && in.B == s) in.B = uint8_t(d);
    if ((form & WriteD) && in.D == s) in.D = uint8_t(d);
  }
  t.Dead[p] = true;
  t.Compact();
  return true;
}

// A move of R[s] to R[d] at p, each written in one place alone (s before
// p), s read nowhere as a part of a row: s is computed into R[d] where it
// is computed, every read of it reads R[d], and the move is dropped. (On a
// way that does not pass the move, nothing reads d; on one that does, d
// holds what it held.) What Coalesce leaves: a value read on other ways
// too, such as a key compared by one branch of an IF and put in its
// construction by both.
bool CoalesceWide(Tidy& t, int p) {
  const CodeInstr& mv = t.In[p];
  int s = mv.A;
  int d = mv.D;
  if (mv.Op != OMove || s < t.Fixed || d < t.Fixed || s == d) return false;
  int w = WriterOf(t, s);
  if (w < 0 || w >= p || WriterOf(t, d) != p) return false;
  // d may be read in a row (a construction's values), s may not.
  for (int i = 0; i < t.N; i++) {
    bool row = false;
    if (Form(t.In[i]) & (ReadRow | ReadState)) ForReads(t.In[i], [&](int r) { row |= r == s; });
    if (row) return false;
  }
  for (int i = 0; i < t.N; i++) {
    CodeInstr& in = t.In[i];
    uint16_t form = Form(in);
    if ((form & ReadA) && in.A == s) in.A = uint8_t(d);
    if ((form & ReadB) && in.B == s) in.B = uint8_t(d);
  }
  t.In[w].D = uint8_t(d);
  t.Dead[p] = true;
  t.Compact();
  return true;
}

// A jump to a jump goes on where that one goes, a jump to a return returns;
// a jump to a test of a boolean constant just written, which nothing else
// reads, where the test sends it (the constant then unwritten): an IF
// whose branch is #f, say, tested by the WHILE or IF around it.
void Thread(Tidy& t) {
  t.Count();
  for (int i = 0; i < t.N; i++) {
    CodeInstr& in = t.In[i];
    int to = Target(in);
    for (int hops = 0; to >= 0 && to < t.N && t.In[to].Op == OJump && hops < 8; hops++) to = int(t.In[to].Index);
    if (to >= 0 && to != Target(in)) SetTarget(in, to);
    // A jump to the end returns there itself.
    if (in.Op == OJump && to < t.N && (t.In[to].Op == OReturn || t.In[to].Op == OReturnAll)) in = t.In[to];
  }
  for (int j = 1; j < t.N; j++) {
    const CodeInstr& test = t.In[j];
    int r = test.A;
    if (test.Op != OJumpFalse || r < t.Fixed || t.Reads[r] != 1) continue;
    auto known = [&](int i) {
      const CodeInstr& in = t.In[i];
      return in.Op == OConst && in.D == r && in.Const->Tag == BOOLEAN;
    };
    auto past = [&](int i) { return IsTrue(*t.In[i].Const) ? j + 1 : int(test.Index); };
    for (int i = 1; i < t.N; i++)
      if (t.In[i].Op == OJump && t.In[i].Index == j && known(i - 1) && Straight(t, i)) {
        t.In[i].Index = past(i - 1);
        t.Dead[i - 1] = true;
      }
    if (known(j - 1)) {
      CodeInstr& in = t.In[j - 1];
      in.Index = past(j - 1);
      in.Op = OJump;
    }
  }
  t.Compact();
}

// The comparisons whose outcomes a negation flips.
int16_t Negated(const CodeInstr& in, bool& can) {
  can = true;
  if (in.Op >= OCompare && in.Op <= OConstCompare) return int16_t(in.P.Param ^ 7);
  if (in.Op == ONull) return int16_t(in.P.Param ^ 1);
  if (in.Op == OPair && in.P.Peek == PEqual) return int16_t(in.P.Param ^ 1);
  can = false;
  return 0;
}

// A comparison's outcomes with its operands swapped.
int16_t Mirrored(int16_t mask) { return int16_t((mask & 2) | (mask >> 2 & 1) | (mask & 1) << 2); }

// A negation of the value just computed, read by nothing else, goes into
// it; a test of it into the comparison or null that computed it.
bool Fuse(Tidy& t, int i) {
  if (i + 1 >= t.N || !Straight(t, i + 1)) return false;
  CodeInstr& in = t.In[i];
  CodeInstr& next = t.In[i + 1];
  if (!(Form(in) & WriteD) || in.D < t.Fixed || next.A != in.D || t.Reads[in.D] != 1) return false;
  bool can = false;
  if (next.Op == ONot) {
    int16_t flipped = Negated(in, can);
    if (!can) return false;
    in.P.Param = flipped;
    in.D = next.D;
  } else if (next.Op == OJumpFalse) {
    int to = int(next.Index);
    if (in.Op == OCompare) {
      in.Op = OJumpCompare;
    } else if (in.Op == OCompareConst) {
      in.Op = OJumpCompareConst;
    } else if (in.Op == OConstCompare) {
      in.Op = OJumpCompareConst;
      in.A = in.B;
      in.P.Param = Mirrored(in.P.Param);
    } else if (in.Op == ONull) {
      in.Op = OJumpNull;
    } else if (in.Op == OAllAny) {
      in.Op = OJumpAllAny;
    } else {
      return false;
    }
    in.D = uint8_t(to);
  } else {
    return false;
  }
  t.Dead[i + 1] = true;
  t.Compact();
  return true;
}

// Instructions that only compute a register from others, with no effect
// but that and no way out but stopping the code.
bool Pure(const CodeInstr& in) {
  switch (in.Op) {
    case OFirst:
    case OSecond:
    case OSelect:
    case OSelect2:
    case ONull:
    case ONot:
    case OTl:
    case OLength:
    case OConst:
    case OMove: return true;
    default: return false;
  }
}

// all or any of two null tests, read there alone, with only pure
// instructions between the first and it, nothing going in between and
// neither sequence written again after its test: one test of both
// sequences where all or any is.
void JoinNulls(Tidy& t) {
  t.Count();
  for (int j = 0; j < t.N; j++) {
    CodeInstr& in = t.In[j];
    if (in.Op != OJumpAllAny || in.B != 2 || in.A < t.Fixed) continue;
    int r = in.A;
    int ia = WriterOf(t, r);
    int ib = WriterOf(t, r + 1);
    if (ia < 0 || ib < 0 || ia > j || ib > j || t.In[ia].Op != ONull || t.In[ib].Op != ONull) continue;
    if (t.Reads[r] != 1 || t.Reads[r + 1] != 1) continue;
    int srcA = t.In[ia].A;
    int srcB = t.In[ib].A;
    bool clear = true;
    for (int k = std::min(ia, ib) + 1; k <= j && clear; k++) {
      clear = Straight(t, k) && (k == j || Pure(t.In[k]));
      // Each sequence tested is where it was when its test was made.
      clear = clear && !(k > ia && t.Written(k, srcA)) && !(k > ib && t.Written(k, srcB));
    }
    if (!clear) continue;
    in.Op = OJumpNulls;
    in.P.Param = int16_t((t.In[ia].P.Param & 1) | (t.In[ib].P.Param & 1) << 1 | (in.P.Param & 1) << 2);
    in.A = uint8_t(srcA);
    in.B = uint8_t(srcB);
    t.Dead[ia] = t.Dead[ib] = true;
    t.Compact();
    t.Count();
    j = -1;
  }
}
}  // namespace

// A test whose next instruction jumps, nothing else going there, and which
// otherwise goes on just past that jump: the test negated goes there
// itself, the jump dropped (a loop's test that leaves it where true).
void Invert(Tidy& t) {
  for (int i = 0; i + 1 < t.N; i++) {
    CodeInstr& in = t.In[i];
    const CodeInstr& next = t.In[i + 1];
    bool test = in.Op == OJumpNull || in.Op == OJumpNulls || in.Op == OJumpCompare || in.Op == OJumpCompareConst;
    if (!test || in.D != i + 2 || next.Op != OJump || !Straight(t, i + 1)) continue;
    // A null test's negation flips its one bit; a comparison's, its three
    // outcomes; two null tests', both negations and all for any.
    in.P.Param = int16_t(in.P.Param ^ (in.Op == OJumpNull ? 1 : 7));
    in.D = uint8_t(next.Index);
    t.Dead[i + 1] = true;
    t.Compact();
  }
}

int TidyCode(CodeInstr* code, int n, int fixed) {
  assert(n <= 255 && "code is short enough for a place in a byte");
  Tidy t;
  t.In = code;
  t.N = n;
  t.Fixed = fixed;
  std::memset(t.Dead, 0, sizeof t.Dead);
  while (DropUnread(t)) {
  }
  for (int p = 0; p < t.N; p++)
    if (Coalesce(t, p)) p = -1;
  for (int p = 0; p < t.N; p++)
    if (CoalesceWide(t, p)) p = -1;
  while (DropUnread(t)) {
  }
  Thread(t);
  t.Count();
  for (int i = 0; i < t.N; i++)
    if (Fuse(t, i)) {
      t.Count();
      i--;
    }
  JoinNulls(t);
  Invert(t);
  DropKnownTails(t);
  ReusePicks(t);
  MoveHeads(t);
  for (int i = 0; i < t.N; i++)
    if (t.In[i].Op == OSelect && (t.In[i].Index == 1 || t.In[i].Index == 2))
      t.In[i].Op = t.In[i].Index == 1 ? OFirst : OSecond;
  return t.N;
}
