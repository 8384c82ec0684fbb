/*
 * Splits a command setting into words, starts the program and waits for it to end. SplitWords and
 * ExecFile both add words through AddWord, which keeps a null after the last one, so the list can
 * serve as an argument vector at any moment.
 */
#include "interp/exec.h"

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interp/errors.h"
#include "syntax/stream.h"

extern char** environ;

namespace {
bool AddWord(WordList& w, const char* start, size_t len) {
  // One slot is kept for the closing null and one byte for the word's zero: Word has LineLimit + 2
  // slots, so LineLimit + 1 words fit.
  if (w.Count + 1 >= int(sizeof w.Word / sizeof w.Word[0]) ||
      w.Used + len + 1 > sizeof w.Text)
    return false;
  char* word = w.Text + w.Used;
  memcpy(word, start, len);
  word[len] = 0;
  w.Used += int(len + 1);
  w.Word[w.Count++] = word;
  w.Word[w.Count] = nullptr;
  return true;
}

[[maybe_unused]] int Failed(const char* program, const char* why) {
  CountReport();
  fprintf(stderr, "%s: %s\n", program, why);
  return -1;
}
}  // namespace

bool SplitWords(const char* text, WordList& w) {
  for (const char* p = text; *p;) {
    if (IsBlank(*p)) {
      p++;
      continue;
    }
    const char* start = p;
    while (*p && !IsBlank(*p)) p++;
    if (!AddWord(w, start, size_t(p - start))) return false;
  }
  return true;
}

// WebAssembly has no processes: its platform layer runs its own programs.
#ifndef __EMSCRIPTEN__
int ExecFile(const char* command, const char* const* args, int n) {
  // What is still buffered must come out before the program writes to the same output.
  fflush(stdout);
  WordList words;
  bool fits = SplitWords(command, words);
  // An empty setting names no program: it is reported as one not found.
  if (fits && words.Count == 0) fits = AddWord(words, command, strlen(command));
  // Arguments are added whole, so a path with a blank in it stays one word.
  for (int i = 0; fits && i < n; i++) fits = AddWord(words, args[i], strlen(args[i]));
  if (!fits) return Failed(command, "too many words");
  char** argv = words.Word;
  const char* program = argv[0];
  pid_t pid;
  int rc = strchr(program, '/') ? posix_spawn(&pid, program, nullptr, nullptr, argv, environ)
                                : posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  // The spawn calls return the error number, hence rc here and not errno.
  if (rc != 0) return Failed(program, strerror(rc));
  int status = 0;
  // A caught signal may break off the wait; it is taken up again so that the program is not left
  // running unwaited for.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return Failed(program, strerror(errno));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  // A program that ran and failed has no system error of its own to show.
  char why[64];
  if (WIFEXITED(status))
    snprintf(why, sizeof why, "exited with status %d", WEXITSTATUS(status));
  else
    snprintf(why, sizeof why, "ended by signal %d", WTERMSIG(status));
  Failed(program, why);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif
