/*
 * Gives each counted allocation a number and makes the one whose number equals FailAt fail. Both
 * kinds meet in InjectFault: pool pages ask it directly, and the replaced operator new asks it
 * before calling malloc. ArmFaults must run first, since until then nothing is counted.
 */
#include "storage/faults.h"

#ifdef KEL_FAULTS
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
bool Armed = false;
int Paused = 0;
long Count = 0;
long FailAt = 0;
const char* LogPath = nullptr;

// Appends one line to the log with plain system calls: no allocation.
void Log(const char* text) {
  if (!LogPath) return;
  int fd = open(LogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, text, strlen(text));
  (void)ignored;
  close(fd);
}
}  // namespace

void LogFaultCount() {
  char line[64];
  snprintf(line, sizeof line, "count %ld\n", Count);
  Log(line);
}

void ArmFaults() {
  const char* at = getenv("KEL_FAIL_AT");
  FailAt = at ? atol(at) : 0;
  LogPath = getenv("KEL_FAULT_LOG");
  if (LogPath) atexit(LogFaultCount);
  Armed = true;
}

bool InjectFault(AllocKind kind) {
  if (!Armed || Paused) return false;
  // The count moves on after the failure too, so the match happens once: with FailAt 3 the third
  // call fails and the fourth goes through. FailAt 0 never matches, as the count is at least 1
  // here.
  if (++Count != FailAt) return false;
  char line[64];
  snprintf(line, sizeof line, "fired %ld %s\n", Count, kind == PageAlloc ? "page" : "host");
  Log(line);
  return true;
}

void PauseFaults(bool paused) { Paused += paused ? 1 : -1; }

// Every host allocation made through new goes through the counter.
void* operator new(size_t n) {
  if (InjectFault(HostAlloc)) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhausted memory, so a zero size asks for one
  // byte.
  if (void* p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
#endif
