// The console: where the command loop reads its commands from and how it
// prompts. Where standard input and output are both terminals, lines are
// read through the line editor (history, completion, a continuation prompt
// while a command is unfinished); elsewhere standard input is read as it
// stands and the prompt is printed as text. In batch runs (files and -e
// texts) no prompt is shown and nobody is asked anything. Owns the line
// editor's state and the one line it has handed out but not yet delivered.
#pragma once
#include <cstdio>

// True when nobody answers questions: "Do you wish to edit" takes n.
extern bool Unattended;

// The input for interactive commands: the line editor's stream on a
// terminal (when built with one), standard input otherwise.
FILE* OpenConsole();

// Shows the prompt of a new command: handed to the line editor, printed
// and flushed on plain input, left out in batch runs.
void CommandPrompt(const char* prompt);

// The prompt shown for a further line of an unfinished command.
constexpr const char* ContinuationPrompt = "...> ";

// True where standard input and output are both terminals. What only a
// person at a terminal needs (the stop of printing at one interrupt, the
// line after an echoed ^C, the hint after an unknown command, the choices
// of a question) is done there alone; piped use stays as it is.
bool AtTerminal();

// True once Ctrl-C was typed at the continuation prompt: the unfinished
// command is given up. Its text ends there as if the input had ended, its
// reports about that text are silent, and the session goes on.
extern bool CommandGivenUp;

// The command loop has read the start of a command and runs it: from now
// to the next prompt an interrupt typed at a terminal is echoed there as
// ^C, and output goes on on the next line.
void CommandBegins();
// Called by the interrupt handler (and so async-signal-safe).
void InterruptTyped();

// The line after "Unknown command: ..." in a session at a terminal.
void UnknownCommandHint();

// Reads the answer to a question, one line; false at the end of the input
// or, at a terminal, when Ctrl-C answers no (the interrupt still counts).
// At a terminal the choices are shown first.
bool ReadAnswer(char* line, int size);
