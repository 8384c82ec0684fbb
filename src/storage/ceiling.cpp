#include "storage/ceiling.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#endif
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "storage/faults.h"

namespace {
constexpr int64_t Unlimited = INT64_MAX;
int64_t Used = 0;
int64_t Ceiling = -1;
// Pages allocated here (the node pages) are never given back; the list keeps
// them reachable for leak checkers.
std::vector<void*>& Pages() {
  static std::vector<void*>* pages = new std::vector<void*>;
  return *pages;
}

// Reads a small file into buf (always terminated); false when unreadable.
bool ReadSmallFile(const char* path, char* buf, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  for (ssize_t n; got + 1 < size && (n = read(fd, buf + got, size - 1 - got)) > 0;) got += size_t(n);
  close(fd);
  buf[got] = 0;
  return true;
}

// A number of bytes from a cgroup file; "max" and unreadable files are
// no limit.
int64_t CgroupValue(const char* dir, const char* file) {
  char path[PATH_MAX], text[64];
  if (snprintf(path, sizeof path, "%s/%s", dir, file) >= int(sizeof path)) return Unlimited;
  if (!ReadSmallFile(path, text, sizeof text) || !strncmp(text, "max", 3)) return Unlimited;
  char* end;
  long long v = strtoll(text, &end, 10);
  return end == text || v < 0 ? Unlimited : int64_t(v);
}

// The least room under the limits of a cgroup directory and its ancestors
// up to base.
int64_t HeadroomUp(const char* base, const char* group, const char* limitFile,
                   const char* usageFile) {
  char dir[PATH_MAX];
  if (snprintf(dir, sizeof dir, "%s%s", base, group) >= int(sizeof dir)) return Unlimited;
  size_t baseLen = strlen(base);
  int64_t least = Unlimited;
  for (;;) {
    int64_t limit = CgroupValue(dir, limitFile);
    if (limit != Unlimited) {
      int64_t usage = CgroupValue(dir, usageFile);
      int64_t room = usage == Unlimited ? limit : limit - usage;
      if (room < least) least = room < 0 ? 0 : room;
    }
    char* slash = strrchr(dir, '/');
    if (!slash || size_t(slash - dir) < baseLen) return least;
    *slash = 0;
  }
}

// A "Vm...:" figure of /proc/self/status in bytes; -1 when missing.
int64_t StatusBytes(const char* status, const char* key) {
  const char* at = strstr(status, key);
  if (!at) return -1;
  return int64_t(strtoll(at + strlen(key), nullptr, 10)) * 1024;
}

// The room under a resource limit; what is in use counts as nothing when
// it cannot be read.
int64_t RlimitRoom(int resource, int64_t inUse) {
  struct rlimit lim;
  if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return Unlimited;
  int64_t room = int64_t(lim.rlim_cur) - (inUse < 0 ? 0 : inUse);
  return room < 0 ? 0 : room;
}

// The share of physical memory the pools may take when nothing lower
// limits them: the rest stays for the system and other programs.
int64_t PhysicalShare() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return int64_t(3) << 30;
  return int64_t(pages) * size / 4 * 3;
}

// What the pools may take of the headroom: a quarter stays for the rest of
// the program, at least 128 KiB and at most 128 MiB (enough for a malloc
// arena of a thread and the C library's own needs).
int64_t DefaultCeiling() {
  int64_t ceiling = PhysicalShare();
  int64_t room = HostHeadroom();
  if (room == Unlimited) return ceiling;
  int64_t keep = room / 4;
  if (keep < (int64_t(128) << 10)) keep = int64_t(128) << 10;
  if (keep > (int64_t(128) << 20)) keep = int64_t(128) << 20;
  int64_t usable = room > keep ? room - keep : 0;
  return usable < ceiling ? usable : ceiling;
}
}  // namespace

int64_t CgroupHeadroom(const char* cgroupText, const char* fsRoot) {
  int64_t least = Unlimited;
  char base[PATH_MAX];
  for (const char* line = cgroupText; line && *line;) {
    const char* end = strchr(line, '\n');
    size_t len = end ? size_t(end - line) : strlen(line);
    char entry[PATH_MAX];
    if (len < sizeof entry) {
      memcpy(entry, line, len);
      entry[len] = 0;
      // hierarchy-id:controllers:path
      char* first = strchr(entry, ':');
      char* second = first ? strchr(first + 1, ':') : nullptr;
      if (second) {
        *second = 0;
        const char* controllers = first + 1;
        const char* group = second + 1;
        int64_t room = Unlimited;
        if (!*controllers) {
          snprintf(base, sizeof base, "%s", fsRoot);
          room = HeadroomUp(base, group, "memory.max", "memory.current");
        } else {
          char list[PATH_MAX];
          snprintf(list, sizeof list, ",%s,", controllers);
          if (strstr(list, ",memory,")) {
            snprintf(base, sizeof base, "%s/memory", fsRoot);
            room = HeadroomUp(base, group, "memory.limit_in_bytes", "memory.usage_in_bytes");
          }
        }
        if (room < least) least = room;
      }
    }
    line = end ? end + 1 : nullptr;
  }
  return least;
}

int64_t HostHeadroom() {
#ifdef __EMSCRIPTEN__
  // A WebAssembly module has its own memory and nothing else; the host's
  // limits and /proc describe another process.
  return int64_t(emscripten_get_heap_max()) - int64_t(emscripten_get_heap_size());
#endif
  char status[8192];
  int64_t vmSize = -1, vmData = -1;
  if (ReadSmallFile("/proc/self/status", status, sizeof status)) {
    vmSize = StatusBytes(status, "VmSize:");
    vmData = StatusBytes(status, "VmData:");
  }
  int64_t least = RlimitRoom(RLIMIT_AS, vmSize);
  int64_t data = RlimitRoom(RLIMIT_DATA, vmData);
  if (data < least) least = data;
  char groups[4096];
  if (ReadSmallFile("/proc/self/cgroup", groups, sizeof groups)) {
    int64_t group = CgroupHeadroom(groups, "/sys/fs/cgroup");
    if (group < least) least = group;
  }
  return least;
}

int64_t PoolCeiling() {
  if (Ceiling < 0) Ceiling = DefaultCeiling();
  return Ceiling;
}

void SetPoolCeiling(int64_t bytes) { Ceiling = bytes < 0 ? DefaultCeiling() : bytes; }

int64_t PoolBytesUsed() { return Used; }

namespace {
bool Fits(int64_t bytes) { return Used + bytes <= PoolCeiling(); }
}  // namespace

bool ChargePoolPage(int64_t bytes) {
  if (!Fits(bytes) || InjectFault(PageAlloc)) return false;
  Used += bytes;
  return true;
}

void RefundPoolBytes(int64_t bytes) { Used -= bytes; }

namespace {
// A host block's size is kept before it, in a header that keeps the
// alignment malloc gives.
constexpr size_t BlockHeader = alignof(std::max_align_t);
}  // namespace

void* AllocHostBlock(size_t bytes) {
  if (bytes > size_t(INT64_MAX) - BlockHeader) return nullptr;
  int64_t total = int64_t(bytes + BlockHeader);
  // Not a point of failure for the test build: a block refused is never
  // reported (the walker runs instead), so only the ceiling refuses one.
  if (!Fits(total)) return nullptr;
  Used += total;
  auto* p = static_cast<char*>(std::malloc(size_t(total)));
  if (!p) {
    RefundPoolBytes(total);
    return nullptr;
  }
  memcpy(p, &total, sizeof total);
  return p + BlockHeader;
}

void FreeHostBlock(void* block) {
  if (!block) return;
  char* p = static_cast<char*>(block) - BlockHeader;
  int64_t total;
  memcpy(&total, p, sizeof total);
  RefundPoolBytes(total);
  std::free(p);
}

void* AllocPoolPage(size_t bytes) {
  if (!ChargePoolPage(int64_t(bytes))) return nullptr;
  void* p = std::malloc(bytes);
  if (p) {
    try {
      Pages().push_back(p);
    } catch (const std::bad_alloc&) {
      std::free(p);
      p = nullptr;
    }
  }
  if (!p) RefundPoolBytes(int64_t(bytes));
  return p;
}
