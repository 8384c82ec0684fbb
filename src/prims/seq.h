// The sequence library of /sys: building and taking apart sequences
// (apndl apndr cat distl distr id iota length reverse tl tlr trans). The
// handlers work on the argument's cells in place, after making them private,
// and share or relink cells instead of copying them. Owns the sequence table.
#pragma once
#include <cstdint>

#include "storage/val.h"

void PrimApndl(Val& arg, int16_t param);
void PrimApndr(Val& arg, int16_t param);
void PrimCat(Val& arg, int16_t param);
void PrimDistl(Val& arg, int16_t param);
void PrimDistr(Val& arg, int16_t param);
void PrimId(Val& arg, int16_t param);
void PrimIota(Val& arg, int16_t param);
void PrimLength(Val& arg, int16_t param);
void PrimReverse(Val& arg, int16_t param);
void PrimTl(Val& arg, int16_t param);
void PrimTlr(Val& arg, int16_t param);
void PrimTrans(Val& arg, int16_t param);

// distl followed by a filter whose test was made beforehand on each pair:
// arg is a pair <x, s>, s of n elements whose first shared cell is the one
// at index own (n when there is none), and only the pairs of the elements
// of s whose keep byte is set are built. The others' cells of s are given back, in list
// order. False, with nothing changed and nothing written, when the cells
// cannot be had; then distl itself must run, to report it.
bool DistlKept(Val& arg, const uint8_t* keep, int32_t n, int32_t own);

void InitSeq();
