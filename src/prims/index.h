// The index, selection and association primitives of /sys: pick, dropl,
// dropr, takel, taker and repeat (a sequence or object paired with a count
// or index) and assoc (lookup in a list of entries by key). Owns the index
// table and GetSeqIndex, the argument check the index primitives share.
#pragma once
#include <cstdint>

#include "storage/val.h"

// The count or index (0 or more) of a pair <sequence, number>, with list set
// to the sequence's first cell; -1 after a report.
int32_t GetSeqIndex(Val& arg, ListCell*& list);

void PrimPick(Val& arg, int16_t param);
void PrimDropl(Val& arg, int16_t param);
void PrimDropr(Val& arg, int16_t param);
void PrimTakel(Val& arg, int16_t param);
void PrimTaker(Val& arg, int16_t param);
void PrimRepeat(Val& arg, int16_t param);
void PrimAssoc(Val& arg, int16_t param);

void InitIndex();
void InitAssoc();
