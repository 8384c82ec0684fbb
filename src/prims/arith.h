// The arithmetic library of /math/arith: the transcendental functions, minus,
// add1 and sub1, the pair operations + - * % mod div min max power, and sum.
// A result stays an integer while both operands are integers and the exact
// result fits in 32 bits; otherwise it is computed and returned as a float.
// Owns the arithmetic table.
#pragma once
#include <cstdint>

#include "storage/val.h"

// ln exp sqrt sin cos tan arcsin arccos arctan (parameters 0 to 8), and the
// negation of a float (parameter 9, named by no row; used by PrimMinus).
void PrimMath(Val& arg, int16_t param);
void PrimMinus(Val& arg, int16_t param);
// add1 (parameter 1) and sub1 (parameter -1).
void PrimIncrement(Val& arg, int16_t param);
// + - * % mod div min max power (parameters 0 to 8). A zero divisor of %,
// mod or div reports "division by zero".
void PrimPairArith(Val& arg, int16_t param);

// The integer path of the pair operations: true with the 32-bit result,
// false when the operation goes on in floating point (% and power always,
// an overflow, mod and div of a negative operand).
inline __attribute__((always_inline)) bool PairArithInt(int32_t x, int32_t y, int16_t param, int32_t& r) {
  int64_t wide = 0;
  switch (param) {
    case 0: wide = int64_t(x) + y; break;
    case 1: wide = int64_t(x) - y; break;
    case 2: wide = int64_t(x) * y; break;
    case 4:
      if (x < 0 || y <= 0) return false;
      wide = x % y;
      break;
    case 5:
      if (x < 0 || y <= 0) return false;
      wide = x / y;
      break;
    case 6: wide = x <= y ? x : y; break;
    case 7: wide = x >= y ? x : y; break;
    default: return false;
  }
  r = int32_t(wide);
  return wide == r;
}

// A pair operation on two values: false when either is no number or the
// float path refuses, the cases the handler reports.
bool PairArith(const Val& a, const Val& b, int16_t param, Val& r);
void PrimSum(Val& arg, int16_t param);
// The sum of the numbers from p on, an integer while it fits in 32 bits and
// a float from there; false when an element is no number.
bool SumNumbers(const ListCell* p, Val& out);
inline double AsDouble(const Val& v) { return v.Tag == INT ? double(v.Int) : v.Float; }

// The same, a number at a time, for a sequence never built (a pipe's end).
struct NumberSum {
  bool IsInt = true;
  int32_t N = 0;
  double T = 0;
  // False, with nothing added, for a value that is no number.
  bool Add(const Val& e) {
    if (e.Tag != INT && e.Tag != FLOAT) return false;
    if (IsInt && e.Tag == INT) {
      int32_t s = 0;
      if (PairArithInt(N, e.Int, 0, s)) {
        N = s;
        return true;
      }
    }
    if (IsInt) {
      T = N;
      IsInt = false;
    }
    T += AsDouble(e);
    return true;
  }
  Val Total() const {
    Val out;
    if (IsInt) {
      out.Tag = INT;
      out.Int = N;
    } else {
      out.Tag = FLOAT;
      out.Float = T;
    }
    return out;
  }
};

void InitArith();
