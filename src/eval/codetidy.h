// Tidying borrowed code once it is made (eval/code.h): a pass over the
// instructions that drops what nothing reads and joins an instruction with
// the one that only consumes its value. It owns nothing.
#pragma once
#include "eval/code.h"

// The n instructions of code tidied in place, R[0..fixed-1] (the argument,
// loop code's state) left as they are; the number left.
int TidyCode(CodeInstr* code, int n, int fixed);
