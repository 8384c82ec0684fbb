#include "interp/stack.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "storage/faults.h"

char* StackLimit = nullptr;

namespace {
// Room kept free below the limit: enough for the frames between two probes
// and for the report itself; a small stack keeps a quarter of itself.
constexpr size_t Reserve = 256 * 1024;
// The smallest stack worth running on when address space is short.
constexpr size_t MinStack = 64 * 1024;

struct Job {
  int (*Fn)();
  int Result;
};

void* RunJob(void* arg) {
  auto* job = static_cast<Job*>(arg);
  InitStackLimit();
  job->Result = job->Fn();
  return nullptr;
}
}  // namespace

void InitStackLimit() {
  pthread_attr_t attr;
  void* base = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
  }
  size_t reserve = size / 4 < Reserve ? size / 4 : Reserve;
  if (!base || reserve == 0) {
    StackLimit = nullptr;
    return;
  }
  StackLimit = static_cast<char*>(base) + reserve;
}

void StackOverflow() {
  fflush(stdout);
  fputs("\nStack overflow\n", stderr);
  LogFaultCount();
  // Straight to the kernel: nothing may run on the exhausted stack.
  syscall(SYS_exit_group, 255);
}

namespace {
// The stack of the given size or, where the address space is too short for
// it, a half of the largest that can be mapped (the other half stays for the
// pools and the rest of the program). Null when not even the smallest fits.
char* MapStack(size_t& bytes) {
  size_t size = bytes;
  for (; size >= MinStack; size /= 2) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) continue;
    char* stack = static_cast<char*>(p);
    if (size < bytes && size >= 2 * MinStack) {
      munmap(stack, size / 2);
      stack += size / 2;
      size /= 2;
    }
    bytes = size;
    return stack;
  }
  return nullptr;
}
}  // namespace

int RunOnBigStack(int (*fn)(), size_t bytes) {
  Job job{fn, 0};
  // One malloc arena: a second one for the interpreter's thread would claim
  // 64 MiB of address space, or, where a limit refuses that, serve every
  // allocation with a mapping of its own, twice the size of a pool page.
  mallopt(M_ARENA_MAX, 1);
  char* stack = MapStack(bytes);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack) pthread_attr_setstack(&attr, stack, bytes);
  pthread_t t;
  if (pthread_create(&t, &attr, RunJob, &job) != 0) {
    pthread_attr_destroy(&attr);
    InitStackLimit();
    return fn();
  }
  pthread_attr_destroy(&attr);
  // Signals go to the interpreter's thread alone, so that an interrupt is
  // counted before that thread can read another byte of input.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_join(t, nullptr);
  return job.Result;
}
