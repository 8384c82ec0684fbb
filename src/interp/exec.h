// Running another program (the editor, the listing program) and waiting for
// it. A setting such as "vim -u NONE" is split into words at blanks; the
// program is started directly with an argument vector, never through a
// shell.
#pragma once
#include <string>
#include <vector>

// The words of a text, split at blanks.
std::vector<std::string> SplitWords(const char* text);

// Runs the words of `command` followed by `args`; a program name without
// "/" is looked for on PATH. Returns the program's status, or -1 when it
// could not be started; a failure is reported on the error stream after the
// program's name.
int ExecFile(const char* command, const std::vector<std::string>& args);
