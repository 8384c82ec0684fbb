// The primitives apply and def of /sys, which let programs run and inspect
// function expressions as objects: apply applies an expression given as an
// object, def gives a user function's definition back with every bound
// name written as its path.
#pragma once
#include <cstdint>

#include "storage/val.h"

void PrimApply(Val& x, int16_t param);
void PrimDef(Val& x, int16_t param);
void Unbind(Val& v);
void RegisterApplyDef();
