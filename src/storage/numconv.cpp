/*
 * Reads tagged numbers into C++ ones, returning 0 on success and a nonzero code otherwise.
 */
#include "storage/numconv.h"

#include <cmath>

int ToFloat(const Val& v, double& x) {
  if (v.Tag == INT) {
    x = v.Int;
    return 0;
  }
  if (v.Tag == FLOAT) {
    x = v.Float;
    return 0;
  }
  return 1;
}

int ToInteger(const Val& v, int32_t& n) {
  if (v.Tag == INT) {
    n = v.Int;
    return 0;
  }
  if (v.Tag != FLOAT) return 1;
  double x = v.Float;
  // Negated so that NaN is caught too, before a cast that is undefined out of range.
  if (!(std::fabs(x) <= 2147483647.0)) return std::isnan(x) ? 1 : 2;
  n = int32_t(x);
  return std::fabs(x - n) >= 1e-8 ? 1 : 0;
}
