// The string primitives of /sys: explode (a string to its one-character
// strings), implode (a sequence of strings to their concatenation) and
// patom (an atom to the string of its printed form).
#pragma once
#include <cstdint>

#include "storage/val.h"

void PrimExplode(Val& arg, int16_t param);
void PrimImplode(Val& arg, int16_t param);
void PrimPatom(Val& arg, int16_t param);

void InitStringPrims();
