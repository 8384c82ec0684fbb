#include "prims/arith.h"

#include <cerrno>
#include <cfenv>
#include <cmath>

#include "interp/errors.h"
#include "storage/numconv.h"
#include "tree/node.h"

namespace {
// The 32-bit sum, difference and product, or false when the exact result
// does not fit.
bool AddInt(int32_t a, int32_t b, int32_t& r) {
  int64_t s = int64_t(a) + b;
  r = int32_t(s);
  return s == r;
}
bool SubInt(int32_t a, int32_t b, int32_t& r) {
  int64_t d = int64_t(a) - b;
  r = int32_t(d);
  return d == r;
}
bool MulInt(int32_t a, int32_t b, int32_t& r) {
  int64_t p = int64_t(a) * b;
  r = int32_t(p);
  return p == r;
}

double AsDouble(const Val& v) { return v.Tag == INT ? double(v.Int) : v.Float; }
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
      if (e == EDOM || std::fetestexcept(FE_INVALID)) return PrimError("domain error", arg);
      if (e == ERANGE) return PrimError("range error", arg);
      break;
    }
    case 9: r = -x; break;
    default: InternalError("PrimMath: bad parameter"); return;
  }
  MakeFloat(arg, r);
}

void PrimMinus(Val& arg, int16_t) {
  if (arg.Tag == INT && arg.Int != INT32_MIN) {
    arg.Int = -arg.Int;
    return;
  }
  PrimMath(arg, 9);
}

void PrimIncrement(Val& arg, int16_t k) {
  if (arg.Tag == INT) {
    int32_t s = 0;
    if (AddInt(arg.Int, k, s)) arg.Int = s;
    else MakeFloat(arg, double(arg.Int) + k);
    return;
  }
  if (arg.Tag == FLOAT) {
    arg.Float += k;
    return;
  }
  PrimError("not a number", arg);
}

void PrimPairArith(Val& arg, int16_t param) {
  if (!IsPair(arg, NumTags, NumTags)) return PrimError("not a numeric pair", arg);
  const Val& a = arg.List->Val;
  const Val& b = arg.List->Next->Val;
  if (a.Tag == INT && b.Tag == INT) {
    int32_t x = a.Int, y = b.Int, r = 0;
    bool done = false;
    switch (param) {
      case 0: done = AddInt(x, y, r); break;
      case 1: done = SubInt(x, y, r); break;
      case 2: done = MulInt(x, y, r); break;
      case 4:
        if (x >= 0 && y > 0) r = x % y, done = true;
        break;
      case 5:
        if (x >= 0 && y > 0) r = x / y, done = true;
        break;
      case 6: r = x <= y ? x : y, done = true; break;
      case 7: r = x >= y ? x : y, done = true; break;
      default: break;  // % and power: always the float path
    }
    if (done) return MakeInt(arg, r);
  }
  double x = AsDouble(a), y = AsDouble(b), r = 0;
  if ((param == 3 || param == 4 || param == 5) && y == 0.0)
    return PrimError("division by zero", arg);
  switch (param) {
    case 0: r = x + y; break;
    case 1: r = x - y; break;
    case 2: r = x * y; break;
    case 3: r = x / y; break;
    case 4: r = x - std::floor(x / y) * y; break;
    case 5: r = std::floor(x / y); break;
    case 6: r = x <= y ? x : y; break;
    case 7: r = x <= y ? y : x; break;
    case 8: r = std::pow(x, y); break;
    default: InternalError("PrimPairArith: bad parameter"); return;
  }
  MakeFloat(arg, r);
}

void PrimSum(Val& arg, int16_t) {
  if (arg.Tag != LIST) return PrimError(ArgMessages[MsgNotSequence], arg);
  bool isInt = true;
  int32_t n = 0;
  double t = 0;
  for (ListCell* c = arg.List; c; c = c->Next) {
    const Val& e = c->Val;
    if (e.Tag != INT && e.Tag != FLOAT) return PrimError("non-numeric sequence", arg);
    if (isInt && e.Tag == INT) {
      int32_t s = 0;
      if (AddInt(n, e.Int, s)) {
        n = s;
        continue;
      }
    }
    if (isInt) {
      t = n;
      isInt = false;
    }
    t += AsDouble(e);
  }
  if (isInt) MakeInt(arg, n);
  else MakeFloat(arg, t);
}

namespace {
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
