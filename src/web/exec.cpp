// Running another program where there are no processes. Under node no
// program can be started, and the failure is reported as for a program
// that cannot be run. In the page the editor is the page's own (the
// command waits until the file is saved or the editor closed) and the
// listing is made here from the browser's files.
#include "interp/exec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interp/errors.h"

int ExecFile(const char* command, const char* const*, int) {
  fflush(stdout);
  WordList words;
  SplitWords(command, words);
  CountReport();
  fprintf(stderr, "%s: %s\n", words.Count ? words.Word[0] : command, strerror(ENOSYS));
  return -1;
}
