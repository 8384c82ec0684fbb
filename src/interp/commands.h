// Start-up and the command loop: the banner, the initialisation of every
// subsystem in its fixed order, and the reading of one command at a time
// from standard input until exit or the end of the input.
#pragma once

#include "syntax/stream.h"

extern InStream CmdStream;

// False when memory ran out before the fixed directories were built.
bool Init();
// The built-ins in their fixed order (the arithmetic table first); a name
// registered twice keeps the last registration.
void RegisterBuiltins();
void CommandLoop();
void ResetCommandState();
void OnInterrupt(int sig);
void BreakCheckOn();

// The whole program: banner, Init, command loop. Returns the exit status:
// 0, or 1 when standard output was lost or start-up had no memory.
int RunInterpreter();

// The command bodies.
void DepthCommand(InStream& s);
void ShowCommand(InStream& s);
void TraceCommand(InStream& s);
void EditRm(InStream& s, int edit);
void DirCommand(InStream& s);
