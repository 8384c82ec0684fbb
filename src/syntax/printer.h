// The object printer: the compact printer for reports, trace lines and
// constants, and the layout printer for results, which breaks a sequence
// over lines when its estimated width passes 80 columns.
#pragma once
#include <cstdint>

#include "storage/strings.h"
#include "storage/val.h"

// The printers print nothing once InterruptCount has reached PrintStop:
// from the second interrupt on, or (while a result is shown at a terminal)
// from the next one.
extern int16_t PrintStop;
constexpr int16_t PrintStopLate = 2;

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
