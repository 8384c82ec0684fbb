// Paths and imports: reading a name or path relative to the stream's
// directory into a NODE value or a path value, and reading a directory's
// import statements ("FROM" path "IMPORT" names ";").
#pragma once
#include <cstdint>

#include "storage/val.h"
#include "syntax/stream.h"

struct Node;

// Delimiters of a name in a path, and of an imported name.
extern const char PathDelims[];
extern const char ImportDelims[];

int16_t ParsePath(InStream& s, Val& out);
ListCell** DropLast(InStream& s, ListCell** slot);
int16_t ParseImports(InStream& s, Node* dir);
