// The object reader: tokens up to a set of delimiters, sequences, and whole
// objects (atoms, strings, numbers, booleans, bottom, sequences and
// functions in parentheses) read from an input stream into values.
#pragma once

#include "storage/strings.h"
#include "storage/val.h"
#include "syntax/stream.h"

extern const char ObjectDelims[];

StrCell* ReadToken(InStream& s, Val& v, const char* set);
int ReadSequence(InStream& s, Val& v);
int ReadObject(InStream& s, Val& v);
int StrToNumber(Val& v);
