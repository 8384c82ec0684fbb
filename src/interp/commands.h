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
// Reads and runs commands from CommandInput; true when it ended with exit,
// false at the end of the input.
bool CommandLoop();
void ResetCommandState();
void OnInterrupt(int sig);
// Counts SIGINT from now on instead of letting it end the process.
void InstallOnInterrupt();
void BreakCheckOn();

// The interactive program: banner, Init, command loop on the console.
// Returns the exit status: 0, or 1 when standard output was lost or
// start-up had no memory.
int RunInterpreter();

// The command bodies.
void DepthCommand(InStream& s);
void ShowCommand(InStream& s);
void TraceCommand(InStream& s);
void EditRm(InStream& s, int edit);
void DirCommand(InStream& s);
