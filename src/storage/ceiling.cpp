#include "storage/ceiling.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {
int64_t Used = 0;
int64_t Ceiling = -1;
// Pages allocated here (the node pages) are never given back; the list keeps
// them reachable for leak checkers.
std::vector<void*>& Pages() {
  static std::vector<void*>* pages = new std::vector<void*>;
  return *pages;
}

int64_t DefaultCeiling() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return int64_t(1) << 32;
  return int64_t(pages) * size / 2;
}
}  // namespace

int64_t PoolCeiling() {
  if (Ceiling < 0) Ceiling = DefaultCeiling();
  return Ceiling;
}

void SetPoolCeiling(int64_t bytes) { Ceiling = bytes < 0 ? DefaultCeiling() : bytes; }

int64_t PoolBytesUsed() { return Used; }

bool ChargePoolPage(int64_t bytes) {
  if (Used + bytes > PoolCeiling()) return false;
  Used += bytes;
  return true;
}

void RefundPoolBytes(int64_t bytes) { Used -= bytes; }

void* AllocPoolPage(size_t bytes) {
  if (!ChargePoolPage(int64_t(bytes))) return nullptr;
  void* p = std::malloc(bytes);
  if (p) Pages().push_back(p);
  else RefundPoolBytes(int64_t(bytes));
  return p;
}
