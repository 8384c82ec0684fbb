#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ftw.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "defs/files.h"
#include "defs/formprint.h"
#include "eval/apply.h"
#include "interp/commands.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "storage/ceiling.h"
#include "storage/strings.h"
#include "tree/node.h"

namespace {
// As large as the sanitizer build of the interpreter uses: a million
// levels of nesting fit. Only the pages an input touches are resident, and
// they are given back after it.
constexpr size_t StackBytes = size_t(2) << 30;
// Pools of this size hold a few million cells: enough for every path, and
// little enough that memory stays flat however long the run.
constexpr int64_t PoolBytes = int64_t(64) << 20;
// Evaluation is cut off after this long, as by a keyboard interrupt.
constexpr auto Budget = std::chrono::milliseconds(50);

// The files every input starts with: definitions that load, recurse, fail to
// parse and are there to be removed, and two directories with imports.
struct Fixture {
  const char* Name;
  const char* Text;
};
const Fixture Fixtures[] = {
    {"inc", "DEF inc AS /math/arith/add1;\n"},
    {"len", "DEF len AS IF /math/logic/null THEN #0 ELSE /sys/tl | len | /math/arith/add1 END;\n"},
    {"bad", "DEF bad AS EACH ;\n"},
    {"victim", "DEF victim AS /sys/id;\n"},
    {"%IMPORT", "FROM /math/arith IMPORT +, -, *;\nFROM lib IMPORT twice;\n"},
    {"lib/twice", "DEF twice AS inc | inc;\n"},
    {"lib/inc", "DEF inc AS /math/arith/add1;\n"},
    {"lib/%IMPORT", "FROM .. IMPORT len, bad;\n"},
};
const char* const FixtureDirs[] = {"", "/lib", "/d", "/i"};

std::string Scratch;
std::string ScratchReal;  // with links resolved, for the deletion guard
Node* ScratchNode = nullptr;

// Set on the interpreter's thread while an input runs.
thread_local bool InInput = false;

struct Job {
  void (*Fn)(const uint8_t*, size_t) = nullptr;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

// Never destroyed: the threads outlive the exit handlers.
std::mutex& Lock = *new std::mutex;
std::condition_variable& Wake = *new std::condition_variable;
Job Pending;
bool HasJob = false, Done = false;
std::atomic<bool> Busy{false};
std::atomic<int64_t> StartedAt{0};
char* StackBase = nullptr;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void RemoveScratch() {
  if (!Scratch.empty()) nftw(Scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

// Removes the scratch directories of runs that ended without their exit
// handlers (a crash, a job of -fork killed): they are named by their pid.
void RemoveStale(const std::string& base) {
  DIR* d = opendir(base.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    long pid = 0;
    if (sscanf(e->d_name, "kelfuzz.%ld.", &pid) != 1 || pid <= 0) continue;
    if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    nftw((base + "/" + e->d_name).c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  closedir(d);
}

void MakeScratch() {
  // In memory where there is a memory file system: inputs write files.
  const char* tmp = getenv("TMPDIR");
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  RemoveStale(base);
  std::string templ = std::string(base) + "/kelfuzz." + std::to_string(getpid()) + ".XXXXXX";
  if (!mkdtemp(templ.data())) {
    perror("mkdtemp");
    abort();
  }
  Scratch = templ;
  char real[PATH_MAX];
  ScratchReal = realpath(Scratch.c_str(), real) ? real : Scratch;
  atexit(RemoveScratch);
  for (const char* d : FixtureDirs) mkdir((Scratch + d).c_str(), 0755);
}

// Puts back the fixture files an input removed (nothing else changes them).
void WriteFixtures() {
  for (const Fixture& f : Fixtures) {
    std::string path = Scratch + "/" + f.Name;
    if (access(path.c_str(), F_OK) != 0) WriteFile(path, f.Text, strlen(f.Text));
  }
}

// Drops every compiled user definition and trace mark below dir.
void DropDefinitions(Node* dir) {
  for (Node* c = dir->Children; c; c = c->Next) {
    if (c->Type == NodeDir) {
      DropDefinitions(c);
    } else if (c->Type == NodeFunc) {
      // Through the tree's own setters: the count of traced functions and
      // the compiled form go with the mark and the definition.
      SetTrace(c, false);
      if (c->Def.Tag != CODE) SetDef(c, Val());
    }
  }
}

// The nodes the start made: every other one is an input's, and goes back to
// the pool after it, so that the tree, and the time a lookup takes, stay as
// they were at the start however long the run.
std::unordered_set<Node*>& Baseline() {
  static auto* nodes = new std::unordered_set<Node*>;
  return *nodes;
}

void RecordBaseline(Node* dir) {
  for (Node* c = dir->Children; c; c = c->Next) {
    Baseline().insert(c);
    if (c->Type == NodeDir) RecordBaseline(c);
  }
}

// Gives the nodes below dir that an input made back to the pool, the way a
// directory's import nodes are given back: as imports, by FlushDir. Nothing
// refers to them once the definitions are dropped.
void ForgetNewNodes(Node* dir) {
  bool any = false;
  for (Node* c = dir->Children; c; c = c->Next) {
    if (c->Type == NodeDir) ForgetNewNodes(c);
    if (Baseline().count(c)) continue;
    if (c->Type == NodeFunc) SetDef(c, Val());
    c->Type = NodeImport;
    any = true;
  }
  if (any) FlushDir(dir);
}

// Recycles the import cells of every directory below dir, definitions gone.
void FlushAll(Node* dir) {
  FlushDir(dir);
  for (Node* c = dir->Children; c; c = c->Next)
    if (c->Type == NodeDir) FlushAll(c);
}

void InitWorld() {
  MakeScratch();
  WriteFixtures();
  if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "r", stdin)) abort();
  if (chdir(Scratch.c_str()) != 0) abort();
  SetPoolCeiling(PoolBytes);
  Init();
  strcpy(EditorPath, "/bin/true");
  strcpy(DirProgram, "/bin/true");
  // Every input runs in the scratch directory: names typed resolve there,
  // definition and import files are read from there. Anywhere else (the
  // root when the start directory was not mapped) nothing would be tested.
  if (CurrentDir == RootNode || !CurrentDir) {
    fprintf(stderr, "fuzz harness: the interpreter did not start in %s\n", Scratch.c_str());
    abort();
  }
  ScratchNode = CurrentDir;
  RecordBaseline(RootNode);
}

void ResetWorld() {
  ErrorFlag = 0;
  InterruptCount = 0;
  PrintDepth = 2;
  TraceFlag = 0;
  ApplyDepth = 0;
  OpenStream(CmdStream, nullptr, nullptr);
  WriteFixtures();
  if (chdir(Scratch.c_str()) != 0) abort();
  ForgetDirCache();
  CurrentDir = ScratchNode;
  DropDefinitions(RootNode);
  ForgetNewNodes(RootNode);
  FlushAll(RootNode);
  ErrorFlag = 0;
  // Only the fixture directories have import files of their own: the
  // directories inputs make below the scratch one need not be read again.
  ReadImports(ScratchNode);
  StrCell* lib = MakeString("lib");
  if (Node* n = FindChild(ScratchNode, lib); n && n->Type == NodeDir) ReadImports(n);
  DelSPtr(lib);
  ErrorFlag = 0;
}

// Gives back the stack pages below the current frame.
void ReleaseStack() {
  char here;
  char* top = reinterpret_cast<char*>(
      (reinterpret_cast<uintptr_t>(&here) - (size_t(1) << 20)) & ~uintptr_t(4095));
  if (StackBase && top > StackBase) madvise(StackBase, size_t(top - StackBase), MADV_DONTNEED);
}

void* WorkerMain(void*) {
  InitStackLimit();
  InitWorld();
  std::unique_lock<std::mutex> guard(Lock);
  for (;;) {
    Done = true;
    Wake.notify_all();
    Wake.wait(guard, [] { return HasJob; });
    HasJob = false;
    Job job = Pending;
    guard.unlock();
    struct sigaction fuzzerInt;
    sigaction(SIGINT, nullptr, &fuzzerInt);
    ResetWorld();
    InInput = true;
    StartedAt = NowMs();
    Busy = true;
    job.Fn(job.Data, job.Size);
    Busy = false;
    InInput = false;
    fflush(stdout);
    sigaction(SIGINT, &fuzzerInt, nullptr);
    ReleaseStack();
    guard.lock();
  }
  return nullptr;
}

// Cuts evaluation short once an input has used up its budget.
void* WatchdogMain(void*) {
  for (;;) {
    usleep(1000);
    if (Busy && NowMs() - StartedAt > Budget.count()) InterruptCount = 2;
  }
  return nullptr;
}

void StartThreads() {
  void* stack = mmap(nullptr, StackBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) abort();
  StackBase = static_cast<char*>(stack);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, StackBytes);
  pthread_t worker, watchdog;
  if (pthread_create(&worker, &attr, WorkerMain, nullptr) != 0) abort();
  pthread_attr_destroy(&attr);
  if (pthread_create(&watchdog, nullptr, WatchdogMain, nullptr) != 0) abort();
  std::unique_lock<std::mutex> guard(Lock);
  Wake.wait(guard, [] { return Done; });
}

// True when path names an entry inside the scratch directory.
bool InsideScratch(const char* path) {
  std::string full = path;
  if (full.empty()) return false;
  if (full[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    full = std::string(cwd) + "/" + full;
  }
  size_t slash = full.rfind('/');
  std::string dir = full.substr(0, slash), name = full.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  char real[PATH_MAX];
  if (!realpath(dir.empty() ? "/" : dir.c_str(), real)) return false;
  std::string r = real;
  return r == ScratchReal || r.compare(0, ScratchReal.size() + 1, ScratchReal + "/") == 0;
}
}  // namespace

// The interpreter deletes files with unlink; while an input runs, only files
// in the scratch directory may go.
extern "C" int unlink(const char* path) {
  if (InInput && !InsideScratch(path)) {
    errno = EACCES;
    return -1;
  }
  return int(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

const std::string& ScratchPath() { return Scratch; }
Node* ScratchDir() { return ScratchNode; }

void RunInput(void (*fn)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    StartThreads();
    started = true;
  }
  std::unique_lock<std::mutex> guard(Lock);
  Pending = Job{fn, data, size};
  HasJob = true;
  Done = false;
  Wake.notify_all();
  Wake.wait(guard, [] { return Done; });
}

DataStream::DataStream(const uint8_t* data, size_t size, Node* dir) {
  static char empty[1];
  File = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : fmemopen(empty, 1, "r");
  if (!size) fgetc(File);  // an empty input: at its end from the start
  OpenStream(S, dir, File);
  S.Name = nullptr;
}

DataStream::~DataStream() { fclose(File); }

void WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  WriteFile(Scratch + "/" + name, data, size);
}

void ApplyTo(const Val& object, const Val& function) {
  Val x, f;
  CopyObject(x, object);
  CopyObject(f, function);
  Apply(x, f);
  RepTag(x, BOTTOM);
  RepTag(f, BOTTOM);
}
