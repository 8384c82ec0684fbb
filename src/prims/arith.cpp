/*
 * Applies arithmetic to tagged values: a handler overwrites its argument with the result or passes
 * it to PrimError. Pair operations try PairArithInt first and go on to PairArithFloat when it
 * refuses, so an overflowing integer result becomes a float instead of wrapping. Where one handler
 * serves several names, the parameter in the ArithTable row tells them apart, so rows and switch
 * cases must change together.
 */
#include "prims/arith.h"

#include <cerrno>
#include <cfenv>
#include <cmath>

#include "interp/errors.h"
#include "storage/numconv.h"
#include "tree/node.h"

namespace {

// The invalid-operation flag, where the host keeps floating-point flags
// (WebAssembly keeps none: there a domain error shows in the result alone).
bool InvalidFlag() {
#ifdef FE_INVALID
  return std::fetestexcept(FE_INVALID);
#else
  return false;
#endif
}
}  // namespace

void PrimMath(Val& arg, int16_t param) {
  double x = 0;
  if (ToFloat(arg, x)) return PrimError("not numeric", arg);
  double r = 0;
  switch (param) {
    case 0:
      if (x <= 0.0) return PrimError("domain error", arg);
      r = std::log(x);
      break;
    case 1:
      if (x >= 710.37) return PrimError("range error", arg);
      r = std::exp(x);
      break;
    case 2:
      if (x < 0.0) return PrimError("domain error", arg);
      r = std::sqrt(x);
      break;
    case 3: r = std::sin(x); break;
    case 4: r = std::cos(x); break;
    case 5: r = std::tan(x); break;
    case 6:
    case 7:
    case 8: {
      // Only an error raised by this very call counts.
      errno = 0;
      std::feclearexcept(FE_ALL_EXCEPT);
      r = param == 6 ? std::asin(x) : param == 7 ? std::acos(x) : std::atan(x);
      int e = errno;
      // Any one of the three signs is enough: arcsin of 2, for instance, makes a NaN out of a
      // number. A NaN argument that raises nothing passes through as a NaN result.
      if (e == EDOM || InvalidFlag() || (std::isnan(r) && !std::isnan(x)))
        return PrimError("domain error", arg);
      if (e == ERANGE) return PrimError("range error", arg);
      break;
    }
    case 9: r = -x; break;
    default: InternalError("PrimMath: bad parameter"); return;
  }
  MakeFloat(arg, r);
}

void PrimMinus(Val& arg, int16_t) {
  // INT32_MIN has no positive counterpart in 32 bits, so it goes to PrimMath and comes back as the
  // float 2147483648. Floats take the same way, and so do non-numbers, which PrimMath reports.
  if (arg.Tag == INT && arg.Int != INT32_MIN) {
    arg.Int = -arg.Int;
    return;
  }
  PrimMath(arg, 9);
}

void PrimIncrement(Val& arg, int16_t k) {
  if (arg.Tag == INT) {
    int32_t s = 0;
    if (PairArithInt(arg.Int, k, 0, s)) arg.Int = s;
    else MakeFloat(arg, double(arg.Int) + k);
    return;
  }
  if (arg.Tag == FLOAT) {
    arg.Float += k;
    return;
  }
  PrimError("not a number", arg);
}

namespace {
// The float path; false for a zero divisor of % mod div, or a parameter
// outside 0 to 8.
bool PairArithFloat(double x, double y, int16_t param, double& r) {
  if ((param == 3 || param == 4 || param == 5) && y == 0.0) return false;
  switch (param) {
    case 0: r = x + y; break;
    case 1: r = x - y; break;
    case 2: r = x * y; break;
    case 3: r = x / y; break;
    // Rounding the quotient down gives the remainder the divisor's sign: for -7 and 3 the floor is
    // -3, so mod is -7 + 9 = 2. C++ integer division would truncate to -2, so PairArithInt leaves
    // negative operands to this path.
    case 4: r = x - std::floor(x / y) * y; break;
    case 5: r = std::floor(x / y); break;
    case 6: r = x <= y ? x : y; break;
    case 7: r = x <= y ? y : x; break;
    case 8: r = std::pow(x, y); break;
    default: return false;
  }
  return true;
}
}  // namespace

bool PairArith(const Val& a, const Val& b, int16_t param, Val& r) {
  if (a.Tag == INT && b.Tag == INT) {
    int32_t n = 0;
    if (PairArithInt(a.Int, b.Int, param, n)) {
      r.Tag = INT;
      r.Int = n;
      return true;
    }
  } else if ((a.Tag != INT && a.Tag != FLOAT) || (b.Tag != INT && b.Tag != FLOAT)) {
    return false;
  }
  double x = 0;
  if (!PairArithFloat(AsDouble(a), AsDouble(b), param, x)) return false;
  r.Tag = FLOAT;
  r.Float = x;
  return true;
}

void PrimPairArith(Val& arg, int16_t param) {
  if (!IsPair(arg, NumTags, NumTags)) return PrimError("not a numeric pair", arg);
  // With tags and parameter checked by now, a false from PairArith can only mean a zero divisor,
  // as the message below assumes.
  if (param < 0 || param > 8) return InternalError("PrimPairArith: bad parameter");
  Val r;
  if (!PairArith(arg.List->Val, arg.List->Next->Val, param, r))
    return PrimError("division by zero", arg);
  RepObject(arg, r);
}

// Writes out only on success. An empty list sums to the integer 0, and a total that has become a
// float stays one even if later elements bring it back into range.
bool SumNumbers(const ListCell* p, Val& out) {
  NumberSum sum;
  for (const ListCell* c = p; c; c = c->Next)
    if (!sum.Add(c->Val)) return false;
  out = sum.Total();
  return true;
}

void PrimSum(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  Val r;
  if (!SumNumbers(arg.List, r)) return PrimError("non-numeric sequence", arg);
  if (r.Tag == INT) MakeInt(arg, r.Int);
  else MakeFloat(arg, r.Float);
}

namespace {
// The -1 of minus and sum is ignored by their handlers, while that of sub1 is the number added.
const BuiltinRow ArithTable[] = {
    {"ln", 0, PrimMath},           {"exp", 1, PrimMath},          {"sqrt", 2, PrimMath},
    {"sin", 3, PrimMath},          {"cos", 4, PrimMath},          {"tan", 5, PrimMath},
    {"arcsin", 6, PrimMath},       {"arccos", 7, PrimMath},       {"arctan", 8, PrimMath},
    {"minus", -1, PrimMinus},      {"add1", 1, PrimIncrement},    {"sub1", -1, PrimIncrement},
    {"+", 0, PrimPairArith},       {"-", 1, PrimPairArith},       {"*", 2, PrimPairArith},
    {"%", 3, PrimPairArith},       {"mod", 4, PrimPairArith},     {"div", 5, PrimPairArith},
    {"min", 6, PrimPairArith},     {"max", 7, PrimPairArith},     {"power", 8, PrimPairArith},
    {"sum", -1, PrimSum},
};
}  // namespace

void InitArith() { RegisterTable(ArithTable, ArithDir); }
