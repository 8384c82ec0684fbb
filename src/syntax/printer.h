// The object printer: the compact printer for reports, trace lines and
// constants, and the layout printer for results, which breaks a sequence
// over lines when its estimated width passes 80 columns.
#pragma once
#include <cstdint>

#include "storage/strings.h"
#include "storage/val.h"

void PrintObject(const Val* v);
void ShowObject(const Val* v, int16_t n);
void PrintList(ListCell* p);
void PrintStr(StrCell* s);
char QuoteFor(StrCell* s);
int16_t ObjectWidth(const Val* v, int16_t limit);
// The number of ObjectWidth calls so far, for tests.
int64_t ObjectWidthSteps();
void Indent(int16_t n);

inline void PrintObject(const Val& v) { PrintObject(&v); }
