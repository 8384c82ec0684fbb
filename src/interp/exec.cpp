#include "interp/exec.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interp/errors.h"
#include "syntax/stream.h"

extern char** environ;

std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  for (const char* p = text; *p;) {
    if (IsBlank(*p)) {
      p++;
      continue;
    }
    const char* start = p;
    while (*p && !IsBlank(*p)) p++;
    words.emplace_back(start, p);
  }
  return words;
}

namespace {
int Failed(const char* program, const char* why) {
  CountReport();
  fprintf(stderr, "%s: %s\n", program, why);
  return -1;
}
}  // namespace

int ExecFile(const char* command, const std::vector<std::string>& args) {
  fflush(stdout);
  std::vector<std::string> words = SplitWords(command);
  // An empty setting names no program: it is reported as one not found.
  if (words.empty()) words.push_back(command);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const char* program = argv[0];
  pid_t pid;
  int rc = strchr(program, '/') ? posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ)
                                : posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return Failed(program, strerror(rc));
  int status = 0;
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
