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
void PrimSum(Val& arg, int16_t param);

void InitArith();
