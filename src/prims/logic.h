// The logic and comparison library of /math/logic: the boolean connectives,
// predicates on the kind and length of objects, membership, equality and
// ordering. Every handler's result is a boolean. Owns the logic table and the
// two comparisons shared with the forms and the index primitives.
#pragma once
#include <cstdint>

#include "storage/val.h"

// The tolerant three-way comparison of two doubles: 0 when they differ by
// at most 1e-8 times the larger magnitude, else -1 or 1.
int CompareDoubles(double x, double y);

// Structural equality of two objects: integers exactly, anything involving
// a float with CompareDoubles, sequences element by element (recursively),
// strings by StrCompare, bottom equal to bottom, nodes never equal.
bool EqualObjects(const Val& a, const Val& b);

// The three-way comparison of two integers, exact.
inline int CompareInts(int32_t a, int32_t b) { return (a > b) - (a < b); }

// The result of > < >= <= for the outcome of a comparison (-1, 0 or 1):
// the bit of the row's outcome mask.
inline int16_t OutcomeBit(int16_t mask, int order) { return int16_t(uint16_t(mask) >> (order + 1) & 1); }

// The three-way comparison of two atoms behind > < >= <= (-1, 0 or 1 in
// r), or the message of the report when they cannot be compared: integers
// exactly, other numbers with CompareDoubles, strings with StrCompare.
const char* CompareAtoms(const Val& a, const Val& b, int& r);

// and or xor imply: the parameter is the 4-bit truth table.
void PrimConnective(Val& arg, int16_t table);
void PrimNot(Val& arg, int16_t param);
void PrimFalse(Val& arg, int16_t param);
void PrimOdd(Val& arg, int16_t param);
// all (parameter 1) and any (parameter 0).
void PrimAllAny(Val& arg, int16_t p);
// The same, a boolean at a time: acc from 0 takes each value v (false, with
// nothing taken, for one that is no boolean); the outcome is p ^ acc.
inline bool AllAnyTakes(const Val& v, int16_t p, int& acc) {
  if (v.Tag != BOOLEAN) return false;
  acc |= IsTrue(v) ^ p;
  return true;
}
// = (parameter 0) and ~= (parameter 1).
void PrimEqual(Val& arg, int16_t p);
void PrimNull(Val& arg, int16_t param);
void PrimPair(Val& arg, int16_t param);
// atom boolean numeric: the parameter is the mask of accepted tags.
void PrimTypeTest(Val& arg, int16_t mask);
// > < >= <=: the parameter is the outcome mask (bit 0 less, 1 equal, 2 greater).
void PrimCompare(Val& arg, int16_t mask);
// longer (parameter 0) and shorter (parameter 1).
void PrimLonger(Val& arg, int16_t p);
void PrimMember(Val& arg, int16_t param);

void InitLogic();
