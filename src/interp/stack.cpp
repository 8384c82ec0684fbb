#include "interp/stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

char* StackLimit = nullptr;

namespace {
// Room kept free below the limit: enough for the frames between two probes
// and for the report itself.
constexpr size_t Reserve = 256 * 1024;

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
  if (!base || size <= Reserve) {
    StackLimit = nullptr;
    return;
  }
  StackLimit = static_cast<char*>(base) + Reserve;
}

void StackOverflow() {
  fflush(stdout);
  fputs("\nStack overflow\n", stderr);
  // Straight to the kernel: nothing may run on the exhausted stack.
  syscall(SYS_exit_group, 255);
}

int RunOnBigStack(int (*fn)(), size_t bytes) {
  Job job{fn, 0};
  void* stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack != MAP_FAILED) pthread_attr_setstack(&attr, stack, bytes);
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
