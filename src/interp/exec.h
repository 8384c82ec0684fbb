// Running another program (the editor, the listing program) and waiting for
// it. A setting such as "vim -u NONE" is split into words at blanks; the
// program is started directly with an argument vector, never through a
// shell. Nothing here takes memory from the heap, so running a program
// works however little memory is left.
#pragma once
#include "syntax/stream.h"

// Words split at blanks, held in a buffer of their own: room for a setting
// or for the rest of one input line.
struct WordList {
  char Text[2 * LineLimit];
  char* Word[LineLimit + 2];
  int Count = 0;
  int Used = 0;
};

// Adds the words of text to w; false when they do not fit.
bool SplitWords(const char* text, WordList& w);

// Runs the words of `command` followed by args[0..n-1] (each one word); a
// program name without "/" is looked for on PATH. Returns the program's
// status, or -1 when it could not be started; a failure is reported on the
// error stream after the program's name.
int ExecFile(const char* command, const char* const* args, int n);
