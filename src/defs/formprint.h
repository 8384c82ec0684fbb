// The form printer: a node's path, and function expressions written back in
// the source syntax of definitions, cut off at PrintDepth with "..".
#pragma once
#include <cstdint>

#include "storage/val.h"

struct Node;

extern int16_t PrintDepth;

void OutNode(Node* n);
void PrintExpr(Val* f, int16_t depth);
void PrintForm(Node* head, ListCell* funs, int16_t depth);
