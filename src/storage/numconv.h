// Reading a number out of a value: as a double, or as a 32-bit integer when
// it is integral within 1e-8.
#pragma once
#include <cstdint>

#include "storage/val.h"

int ToFloat(const Val& v, double& x);
int ToInteger(const Val& v, int32_t& n);
