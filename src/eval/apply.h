// The evaluator: applies a function expression to a value in place, binding
// paths on first use, calling primitive and form handlers, loading a user
// function's definition the first time it is needed, and writing ENTER> and
// EXIT> trace lines. Owns TraceFlag and ApplyDepth.
#pragma once
#include <cstdint>

#include "storage/val.h"

extern uint16_t TraceFlag;
extern int16_t ApplyDepth;

// After an interrupt or once cells have run out, Apply yields bottom at
// once; an application under way when cells ran out ends with bottom
// (EndIfRanOut) and writes its EXIT> line.
void Apply(Val& x, Val& f);
void TraceLine(Val& f, const Val& x, const char* label);
// Once an interrupt has come, TraceLine writes only the first 20 lines and
// counts the rest; this writes how many were left out (unless a second
// interrupt asked for silence) and starts the count again. Called when a
// command's evaluation is over.
void EndAbandonedLines();
// Makes x bottom when cells ran out during the command: a result built
// meanwhile may lack parts.
void EndIfRanOut(Val& x);
