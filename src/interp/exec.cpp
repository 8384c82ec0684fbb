#include "interp/exec.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

int ExecFile(const char* path, const char* argument) {
  fflush(stdout);
  char* argv[] = {const_cast<char*>(path), const_cast<char*>(argument), nullptr};
  pid_t pid;
  int rc = strchr(path, '/') ? posix_spawn(&pid, path, nullptr, nullptr, argv, environ)
                             : posix_spawnp(&pid, path, nullptr, nullptr, argv, environ);
  if (rc != 0) {
    fprintf(stderr, "%s: %s\n", path, strerror(rc));
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      fprintf(stderr, "%s: %s\n", path, strerror(errno));
      return -1;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  // A program that ran and failed has no system error of its own to show.
  if (WIFEXITED(status))
    fprintf(stderr, "%s: exited with status %d\n", path, WEXITSTATUS(status));
  else
    fprintf(stderr, "%s: ended by signal %d\n", path, WTERMSIG(status));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
