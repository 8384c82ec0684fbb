// What holds on every way into each instruction of code being tidied
// (eval/tidy.h), found by going over the code until nothing changes, and
// the passes that use it: a tl whose element is known to have a head is
// left to the loop's OTakeTail, an element's element is picked from the
// element where a register holds it already, and a loop's step that moves
// an element's first element onto another moves the cell. None changes
// what the code computes or where it stops.
#include <cassert>
#include <cstring>

#include "eval/tidy.h"

namespace {
// A set of registers, as bits.
struct Known {
  uint64_t W[4];
  bool Has(int r) const { return W[r >> 6] >> (r & 63) & 1; }
  void Set(int r) { W[r >> 6] |= uint64_t(1) << (r & 63); }
  void Clear(int r) { W[r >> 6] &= ~(uint64_t(1) << (r & 63)); }
};

// Whether the instruction may go on to the next one.
bool FallsThrough(const CodeInstr& in) {
  switch (in.Op) {
    case OJump:
    case OReturn:
    case OReturnAll:
    case OPack:
    case OSkip:
    case OCommit: return false;
    case OTakeApndl:
    case OTakeValue:
    case OTakeTail:
    case OMoveHead: return in.Index == 0;
    default: return true;
  }
}

// What holds on the way into each instruction, for the set out(i, k, jumped)
// that holds past instruction i, on its way on or its jump, where k held
// before it: the meet of every way in, from nothing known at the start.
// reached: whether any way comes in at all.
template <class Out>
void Flow(const Tidy& t, Known* in, bool* reached, Out out) {
  std::memset(reached, 0, 256 * sizeof(bool));
  reached[0] = true;
  in[0] = Known{};
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < t.N; i++) {
      if (!reached[i]) continue;
      int to = t.In[i].Op == OCommit ? 1 : Target(t.In[i]);
      for (int edge = 0; edge < 2; edge++) {
        int s = edge == 0 ? (FallsThrough(t.In[i]) ? i + 1 : -1) : to;
        if (s < 0 || s >= t.N) continue;
        Known meet = out(i, in[i], edge == 1);
        if (reached[s])
          for (int w = 0; w < 4; w++) meet.W[w] &= in[s].W[w];
        if (reached[s] && std::memcmp(&meet, &in[s], sizeof meet) == 0) continue;
        in[s] = meet;
        reached[s] = changed = true;
      }
    }
  }
}

// Whether going on past the instruction means that R[A] is a sequence of
// at least one element: it picked an element of it, or its tail.
bool ShowsElement(const CodeInstr& in) {
  switch (in.Op) {
    case OFirst:
    case OSecond:
    case OSelect2:
    case OTl:
    case OPairOf: return true;
    case OSelect: return in.Index >= 1;
    default: return false;
  }
}

// What a test's going on (or, jumped, its jump) says: a null test that
// goes on only for a sequence with an element.
Known Tested(const CodeInstr& in, Known k, bool jumped) {
  int16_t p = in.P.Param;
  if (in.Op == OJumpNull && (p & 1) != jumped) k.Set(in.A);
  if (in.Op == OJumpNulls && (p & 4) && !jumped) {
    if (p & 1) k.Set(in.A);
    if (p & 2) k.Set(in.B);
  }
  if (in.Op == OJumpNulls && !(p & 4) && jumped) {
    if (!(p & 1)) k.Set(in.A);
    if (!(p & 2)) k.Set(in.B);
  }
  return k;
}

// The register the instruction writes (a loop's element too), or -1.
int WrittenBy(const CodeInstr& in) {
  assert(in.Op != OMoveHead && "a move of a head, which writes two registers, is made after every flow");
  if (Form(in) & WriteD) return in.D;
  if (in.Op == OTakeApndl || in.Op == OTakeValue || in.Op == OTakeTail) return in.D;
  return -1;
}

// The registers known to have a head past the instruction.
Known WithHeads(const CodeInstr& in, Known k, bool jumped) {
  if (ShowsElement(in)) k.Set(in.A);
  if (int r = WrittenBy(in); r >= 0) k.Clear(r);
  if (in.Op == OUnpack || in.Op == OCommit)
    for (int r = 1; r <= (in.Op == OUnpack ? in.B : in.D); r++) k.Clear(r);
  return Tested(in, k, jumped);
}

// The register a pick is of, and which element, for an instruction that
// picks an element from the left (OSelect), else -1.
int PickOf(const CodeInstr& in, int64_t& index) {
  if (in.Op != OSelect || in.Index < 1) return -1;
  index = in.Index;
  return in.A;
}
}  // namespace

// A tl whose value only a loop's OTakeTail reads, of an element known by
// then to have a head (an element of it picked, or a null test passed, on
// every way there, and the element unchanged since): OTakeTail takes the
// tail itself, the tl dropped.
void DropKnownTails(Tidy& t) {
  Known in[256];
  bool reached[256];
  Flow(t, in, reached, [&](int i, Known k, bool jumped) { return WithHeads(t.In[i], k, jumped); });
  t.Count();
  bool dropped = false;
  for (int i = 0; i < t.N; i++) {
    const CodeInstr& tl = t.In[i];
    if (tl.Op != OTl || tl.D < t.Fixed || t.Reads[tl.D] != 1 || !reached[i] || !in[i].Has(tl.A)) continue;
    for (int j = i + 1; j < t.N; j++) {
      CodeInstr& take = t.In[j];
      if (take.Op != OTakeTail || take.A != tl.D || take.D != tl.A) continue;
      take.A = take.D;
      t.Dead[i] = dropped = true;
      break;
    }
  }
  if (dropped) t.Compact();
}

namespace {
// The registers known on every way into each instruction to hold the
// element that their one writer picked (OSelect), that register and the
// one it was picked from unchanged since.
struct HeldPicks {
  int Writer[256];
  Known In[256];
  bool Reached[256];
  explicit HeldPicks(const Tidy& t);
};

HeldPicks::HeldPicks(const Tidy& t) {
  Writers(t, Writer);
  const int* writer = Writer;
  auto after = [&](int i, Known k, bool) {
    const CodeInstr& c = t.In[i];
    int written = WrittenBy(c);
    bool state = c.Op == OUnpack || c.Op == OCommit;
    for (int w = 0; w < 4; w++)
      for (uint64_t bits = k.W[w]; bits; bits &= bits - 1) {
        int r = w * 64 + __builtin_ctzll(bits);
        int64_t index;
        int from = PickOf(t.In[writer[r]], index);
        if (r == written || from == written || (state && (r < t.Fixed || from < t.Fixed))) k.Clear(r);
      }
    int64_t index;
    if (written >= 0 && writer[written] == i && PickOf(c, index) >= 0 && c.A != written) k.Set(written);
    return k;
  };
  Flow(t, In, Reached, after);
}
}  // namespace

// An element of an element picked again where the first pick is at hand
// in a register on every way there (that register and the one it was
// picked from unchanged since): a pick from that register.
void ReusePicks(Tidy& t) {
  bool any = false;
  for (int i = 0; i < t.N && !any; i++) any = t.In[i].Op == OSelect2;
  if (!any) return;
  HeldPicks held(t);
  for (int i = 0; i < t.N; i++) {
    CodeInstr& c = t.In[i];
    if (c.Op != OSelect2 || !held.Reached[i]) continue;
    for (int r = 0; r < 256; r++) {
      int64_t index;
      if (!held.In[i].Has(r) || PickOf(t.In[held.Writer[r]], index) != c.A || index != c.Index) continue;
      c.Op = OSelect;
      c.A = uint8_t(r);
      c.Index = c.B;
      c.B = 0;
      break;
    }
  }
}

// A loop's commit that puts an element's first element onto another
// element and then takes the first one's tail (`[1 | tl, [1 | 1, 2] |
// apndl]`, a merge's step): one instruction, which moves the cell itself
// where nothing else holds it. The value put must be the pick of the
// element's first element on every way there, and nothing may come in
// between the two. Made last: no pass after it knows that it writes two
// registers.
void MoveHeads(Tidy& t) {
  bool any = false;
  for (int i = 0; i + 1 < t.N && !any; i++) any = t.In[i].Op == OTakeApndl && t.In[i + 1].Op == OTakeTail;
  if (!any) return;
  HeldPicks held(t);
  bool moved = false;
  for (int i = 0; i + 1 < t.N; i++) {
    CodeInstr& apndl = t.In[i];
    const CodeInstr& tail = t.In[i + 1];
    if (apndl.Op != OTakeApndl || apndl.B != apndl.D || apndl.Index != 0 || !held.Reached[i]) continue;
    if (tail.Op != OTakeTail || tail.A != tail.D || tail.D == apndl.D || !Straight(t, i + 1)) continue;
    int64_t index;
    if (!held.In[i].Has(apndl.A) || PickOf(t.In[held.Writer[apndl.A]], index) != tail.D || index != 1) continue;
    apndl.Op = OMoveHead;
    apndl.A = tail.D;
    apndl.Index = tail.Index;
    t.Dead[i + 1] = moved = true;
  }
  if (moved) t.Compact();
}
