// The pieces that tidying code (eval/codetidy.cpp) and its passes over
// what holds on every way through the code (eval/codeflow.cpp) share: what
// each instruction's fields are, and the code being tidied. Internal to
// those two files.
#pragma once
#include <cstring>

#include "eval/code.h"

// What an instruction's fields are: registers read (A, B, the row
// A..A+B-1, the state R[1..B]), a register written (D), a place jumped to
// (Index, B, D).
enum : uint16_t {
  ReadA = 1,
  ReadB = 2,
  ReadRow = 4,
  ReadState = 8,
  WriteD = 16,
  JumpIndex = 32,
  JumpB = 64,
  JumpD = 128,
  Removable = 256,  // no effect but its register, and it never stops the code
};

uint16_t Form(const CodeInstr& in);

template <class F>
void ForReads(const CodeInstr& in, F f) {
  uint16_t form = Form(in);
  if (form & ReadA) f(int(in.A));
  if (form & ReadB) f(int(in.B));
  if ((form & ReadRow) && in.Op == OCommit && in.A == 0) {
    uint8_t map[MapCommit];
    std::memcpy(map, &in.Index, sizeof map);
    for (int j = 0; j < in.B; j++) f(int(map[j]));
  } else if (form & ReadRow) {
    for (int j = 0; j < in.B; j++) f(in.A + j);
  }
  if (form & ReadState)
    for (int j = 1; j <= in.B; j++) f(j);
}

// The place in's jump goes on at, or -1.
inline int Target(const CodeInstr& in) {
  uint16_t form = Form(in);
  if (form & JumpIndex) return int(in.Index);
  if (form & JumpB) return in.B;
  if (form & JumpD) return in.D;
  return -1;
}

inline void SetTarget(CodeInstr& in, int t) {
  uint16_t form = Form(in);
  if (form & JumpIndex) in.Index = t;
  if (form & JumpB) in.B = uint8_t(t);
  if (form & JumpD) in.D = uint8_t(t);
}

// The code being tidied: its instructions, those marked to drop, and how
// many instructions read each register (once counted).
struct Tidy {
  CodeInstr* In;
  int N;
  int Fixed;  // R[0..Fixed-1]: the argument, loop code's state
  bool Dead[256];
  int Reads[256];

  void Count() {
    std::memset(Reads, 0, sizeof Reads);
    for (int i = 0; i < N; i++) ForReads(In[i], [&](int r) { Reads[r]++; });
  }
  bool Written(int i, int r) const { return (Form(In[i]) & WriteD) && In[i].D == r; }

  // The dead instructions dropped, the places jumped to moved with them.
  void Compact() {
    int at[257];
    int n = 0;
    for (int i = 0; i < N; i++) {
      at[i] = n;
      if (!Dead[i]) n++;
    }
    at[N] = n;
    for (int i = 0, k = 0; i < N; i++) {
      if (Dead[i]) continue;
      CodeInstr in = In[i];
      int t = Target(in);
      if (t >= 0) SetTarget(in, at[t]);
      In[k++] = in;
    }
    N = n;
    std::memset(Dead, 0, sizeof Dead);
  }
};

// Whether the instruction at i is reached only from the one before.
bool Straight(const Tidy& t, int i);
// The one instruction writing register r, or -1; and the same for every
// register at once, into writer[0..255].
int WriterOf(const Tidy& t, int r);
void Writers(const Tidy& t, int* writer);

// Passes over what holds on every way into each instruction
// (eval/codeflow.cpp): a tl left to a loop's OTakeTail where the element
// is known to have a head, a pick of an element's element made from the
// element where it is at hand, and a loop's commit that moves an element's
// first element onto another (OMoveHead).
void DropKnownTails(Tidy& t);
void ReusePicks(Tidy& t);
void MoveHeads(Tidy& t);
