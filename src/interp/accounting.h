// Cell accounting for the test build (KEL_FAULTS): between two commands the
// list, string and node cells in use must be exactly those held by the
// function tree (names, definitions, import targets), by the import nodes
// taken out of the tree while still named, and by the table of
// one-character strings, each with a reference count equal to the number of
// its holders. A mismatch is described on the error stream. Ordinary builds
// compile none of it.
#pragma once

#ifdef KEL_FAULTS
// Checks the pools against what is reachable; false after a mismatch.
bool AccountCells();
#else
inline bool AccountCells() { return true; }
#endif
