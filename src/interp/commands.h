// Start-up and the command loop: the banner, the initialisation of every
// subsystem in its fixed order, and the reading of one command at a time
// from standard input until exit or the end of the input.
#pragma once

#include "syntax/stream.h"

extern InStream CmdStream;

void Init();
// The built-ins in their fixed order (the arithmetic table first); a name
// registered twice keeps the last registration.
void RegisterBuiltins();
// Reads and runs commands from CommandInput; true when it ended with exit,
// false at the end of the input.
bool CommandLoop();
void ResetCommandState();
void OnInterrupt(int sig);
void BreakCheckOn();

// The interactive program: banner, Init, command loop on the console.
// Returns the exit status.
int RunInterpreter();

// The command bodies.
void DepthCommand(InStream& s);
void ShowCommand(InStream& s);
void TraceCommand(InStream& s);
void EditRm(InStream& s, int edit);
void DirCommand(InStream& s);
