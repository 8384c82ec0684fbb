// Running another program (the editor, the listing program) with one
// argument and waiting for it. The program is started directly with an
// argument vector, never through a shell.
#pragma once

// Runs path with the arguments {path, argument}; a name without "/" is
// looked for on PATH. Returns the program's status, or -1 when it could not
// be started; a failure is reported on the error stream after the path.
int ExecFile(const char* path, const char* argument);
