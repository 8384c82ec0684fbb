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
