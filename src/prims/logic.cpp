/*
 * Reduces values to booleans: a handler checks its argument where it has to, then overwrites it
 * with the answer or passes it to PrimError. Equality and ordering share CompareDoubles, so = and
 * <= agree on nearly equal numbers. Many LogicTable parameters are data rather than selectors:
 * truth tables, tag masks and outcome masks, from which the handler picks one bit.
 */
#include "prims/logic.h"

#include <cmath>

#include "interp/errors.h"
#include "interp/stack.h"
#include "storage/numconv.h"
#include "storage/strings.h"
#include "tree/node.h"

// The tolerance is relative: 100000000 and 100000001 differ by 1, within 1.00000001, and count as
// equal, while 0 and 1e-300 do not. For two zeros both sides of the test are 0, so it must not be
// strict.
int CompareDoubles(double x, double y) {
  double m = std::fmax(std::fabs(x), std::fabs(y));
  double d = x - y;
  if (std::fabs(d) <= m * 1e-8) return 0;
  return d <= 0.0 ? -1 : 1;
}

bool EqualObjects(const Val& a, const Val& b) {
  // The stack grows with the nesting depth of the sequences; their length costs only loop steps.
  StackProbe();
  double x = 0, y = 0;
  if (a.Tag == INT) {
    if (b.Tag == INT) return a.Int == b.Int;
    if (b.Tag == FLOAT) return CompareDoubles(a.Int, b.Float) == 0;
    return false;
  }
  if (a.Tag == FLOAT) {
    if (ToFloat(b, y)) return false;
    ToFloat(a, x);
    return CompareDoubles(x, y) == 0;
  }
  if (a.Tag != b.Tag) return false;
  switch (a.Tag) {
    case BOTTOM: return true;
    case BOOLEAN: return a.Bool == b.Bool;
    case STRING: return StrCompare(a.String, b.String) == 0;
    case LIST: {
      const ListCell* p = a.List;
      const ListCell* q = b.List;
      for (; p && q; p = p->Next, q = q->Next)
        if (!EqualObjects(p->Val, q->Val)) return false;
      return !p && !q;
    }
    default: return false;  // NODE values are never equal
  }
}

void PrimConnective(Val& arg, int16_t table) {
  if (!IsPair(arg, BoolTag, BoolTag)) return PrimError("not a boolean pair", arg);
  int x = IsTrue(arg.List->Val), y = IsTrue(arg.List->Next->Val);
  // The operands form the bit index 2 * y + x. For imply, 13 is binary 1101: x true and y false
  // give index 1, whose bit is 0, and the other three indexes give 1.
  MakeBool(arg, int16_t(table >> (2 * y + x) & 1));
}

void PrimNot(Val& arg, int16_t) {
  if (arg.Tag != BOOLEAN) return PrimError("not boolean", arg);
  arg.Bool = int16_t(!IsTrue(arg));
}

void PrimFalse(Val& arg, int16_t) {
  if (arg.Tag == BOTTOM) return PrimError(ArgMessages[MsgArgBottom], arg);
  MakeBool(arg, int16_t(arg.Tag == BOOLEAN && !IsTrue(arg)));
}

void PrimOdd(Val& arg, int16_t) {
  int32_t n = 0;
  switch (ToInteger(arg, n)) {
    case 1: return PrimError("not an integer", arg);
    case 2: return PrimError("not enough precision", arg);
  }
  // The low bit is right for negative numbers too: -3 & 1 is 1, where -3 % 2 would be -1.
  MakeBool(arg, int16_t(n & 1));
}

void PrimAllAny(Val& arg, int16_t p) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  // An element that differs from p sets acc to 1. An empty sequence leaves it 0, so all gives true
  // and any gives false. The walk goes on after the outcome is settled, so a later non-boolean is
  // still reported.
  int acc = 0;
  for (const ListCell* c = arg.List; c; c = c->Next)
    if (!AllAnyTakes(c->Val, p, acc)) return PrimError("non-boolean element", arg);
  MakeBool(arg, int16_t(p ^ acc));
}

void PrimEqual(Val& arg, int16_t p) {
  if (!IsPair(arg, AnyTag, AnyTag)) return PrimError("argument not a pair", arg);
  int r = EqualObjects(arg.List->Val, arg.List->Next->Val) ^ p;
  MakeBool(arg, int16_t(r));
}

void PrimNull(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  MakeBool(arg, int16_t(arg.List == nullptr));
}

void PrimPair(Val& arg, int16_t) { MakeBool(arg, int16_t(IsPair(arg, AnyTag, AnyTag))); }

void PrimTypeTest(Val& arg, int16_t mask) {
  if (arg.Tag == BOTTOM) return PrimError(ArgMessages[MsgArgBottom], arg);
  // The tag's numeric value is the bit position: the 12 of numeric, binary 1100, accepts tags 2
  // and 3, so renumbering the tags would break the rows.
  MakeBool(arg, int16_t(uint16_t(mask) >> arg.Tag & 1));
}

const char* CompareAtoms(const Val& a, const Val& b, int& r) {
  if (a.Tag == BOOLEAN || b.Tag == BOOLEAN) return "booleans not comparable";
  if (a.Tag == STRING || b.Tag == STRING) {
    if (a.Tag != b.Tag) return "strings and numbers not comparable";
    int c = StrCompare(a.String, b.String);
    // The sign alone is kept, since OutcomeBit shifts by r + 1 and needs r between -1 and 1.
    r = (c > 0) - (c < 0);
  } else if (a.Tag == INT && b.Tag == INT) {
    r = CompareInts(a.Int, b.Int);
  } else {
    double x = 0, y = 0;
    ToFloat(a, x);
    ToFloat(b, y);
    r = CompareDoubles(x, y);
  }
  return nullptr;
}

void PrimCompare(Val& arg, int16_t mask) {
  if (!IsPair(arg, AtomTags, AtomTags)) return PrimError("not an atomic pair", arg);
  int r = 0;
  if (const char* msg = CompareAtoms(arg.List->Val, arg.List->Next->Val, r)) return PrimError(msg, arg);
  MakeBool(arg, OutcomeBit(mask, r));
}

void PrimLonger(Val& arg, int16_t p) {
  if (!IsPair(arg, SeqTag, SeqTag)) return PrimError("not a pair of sequences", arg);
  const ListCell* a = arg.List->Val.List;
  const ListCell* b = arg.List->Next->Val.List;
  while (a && b) a = a->Next, b = b->Next;
  // The walk ends with the shorter sequence, and cells left over mark the longer one. Equal
  // lengths leave both pointers null, so longer and shorter are both false.
  MakeBool(arg, int16_t(p ? b != nullptr : a != nullptr));
}

void PrimMember(Val& arg, int16_t) {
  if (!IsPair(arg, SeqTag, AnyTag)) return PrimError(ArgMessages[MsgSequenceObject], arg);
  const Val& x = arg.List->Next->Val;
  int found = 0;
  for (const ListCell* c = arg.List->Val.List; c && !found; c = c->Next)
    found = EqualObjects(c->Val, x);
  MakeBool(arg, int16_t(found));
}

namespace {
const BuiltinRow LogicTable[] = {
    {"all", 1, PrimAllAny},       {"and", 8, PrimConnective},  {"any", 0, PrimAllAny},
    {"atom", 46, PrimTypeTest},   {"boolean", 2, PrimTypeTest}, {"false", -1, PrimFalse},
    {"imply", 13, PrimConnective}, {"longer", 0, PrimLonger},  {"member", -1, PrimMember},
    {"null", -1, PrimNull},       {"numeric", 12, PrimTypeTest}, {"odd", -1, PrimOdd},
    {"or", 14, PrimConnective},   {"pair", -1, PrimPair},      {"shorter", 1, PrimLonger},
    {"xor", 6, PrimConnective},   {"=", 0, PrimEqual},         {"~=", 1, PrimEqual},
    {"~", -1, PrimNot},           {">", 4, PrimCompare},       {"<", 1, PrimCompare},
    {">=", 6, PrimCompare},       {"<=", 3, PrimCompare},
};
}  // namespace

void InitLogic() { RegisterTable(LogicTable, LogicDir); }
