#include "storage/pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "storage/ceiling.h"

namespace {
constexpr int64_t Marked = -1;

int64_t PageBytes(const CellPool& pool) { return pool.CellBytes * pool.PageCells; }

// The index of the chunk holding the cell, or -1; tries the last one found
// first, since cells freed together mostly lie together.
int64_t FindChunk(const std::vector<PoolChunk>& chunks, size_t hint, const void* cell) {
  auto* p = static_cast<const char*>(cell);
  auto inside = [&](size_t i) { return p >= chunks[i].Base && p < chunks[i].Base + PoolChunkBytes; };
  if (hint < chunks.size() && inside(hint)) return int64_t(hint);
  auto it = std::upper_bound(chunks.begin(), chunks.end(), p,
                             [](const char* a, const PoolChunk& c) { return a < c.Base; });
  if (it == chunks.begin()) return -1;
  size_t i = size_t(it - chunks.begin()) - 1;
  return inside(i) ? int64_t(i) : -1;
}

PoolChunk* ChunkOf(CellPool& pool, const void* cell) {
  int64_t i = FindChunk(pool.Chunks, pool.Hint, cell);
  if (i < 0) return nullptr;
  pool.Hint = size_t(i);
  return &pool.Chunks[size_t(i)];
}

// Maps a new chunk and makes it the newest; the fresh cells left in the old
// one go to the free list first.
bool StartChunk(CellPool& pool) {
  void* m = mmap(nullptr, PoolChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return false;
  auto* base = static_cast<char*>(m);
  try {
    auto at = std::upper_bound(pool.Chunks.begin(), pool.Chunks.end(), base,
                               [](const char* a, const PoolChunk& c) { return a < c.Base; });
    pool.Chunks.insert(at, PoolChunk{base, 0, 0});
  } catch (const std::bad_alloc&) {
    munmap(m, PoolChunkBytes);
    return false;
  }
  if (pool.Bump < pool.End) pool.Spill(pool.Bump, pool.End);
  pool.Bump = pool.End = base;
  return true;
}
}  // namespace

bool AddPoolPage(CellPool& pool) {
  int64_t bytes = PageBytes(pool);
  if (!ChargePoolPage(bytes)) return false;
  PoolChunk* newest = pool.End ? ChunkOf(pool, pool.End - 1) : nullptr;
  if (!newest || newest->Carved + bytes > PoolChunkBytes) {
    if (!StartChunk(pool)) {
      RefundPoolBytes(bytes);
      return false;
    }
    newest = ChunkOf(pool, pool.End);
  }
  newest->Carved += bytes;
  pool.End += bytes;
  pool.Cells += pool.PageCells;
  pool.PagesMade++;
  return true;
}

bool PoolHolds(const CellPool& pool, const void* cell) { return FindChunk(pool.Chunks, 0, cell) >= 0; }

bool PoolWorthReturning(const CellPool& pool) {
  int64_t free = PoolFreeCells(pool);
  return free * pool.CellBytes >= 8 * PoolChunkBytes && free * 2 >= pool.Cells;
}

void ClearChunkCounts(CellPool& pool) {
  for (PoolChunk& c : pool.Chunks) c.Free = 0;
  if (pool.Bump < pool.End) ChunkOf(pool, pool.Bump)->Free += (pool.End - pool.Bump) / pool.CellBytes;
}

void CountFreeCell(CellPool& pool, const void* cell) {
  if (PoolChunk* c = ChunkOf(pool, cell)) c->Free++;
}

bool MarkFreeChunks(CellPool& pool) {
  bool any = false;
  for (PoolChunk& c : pool.Chunks) {
    if (c.Free * pool.CellBytes != c.Carved) continue;
    c.Free = Marked;
    any = true;
  }
  return any;
}

bool InMarkedChunk(CellPool& pool, const void* cell) {
  PoolChunk* c = ChunkOf(pool, cell);
  return c && c->Free == Marked;
}

int64_t UnmapMarkedChunks(CellPool& pool) {
  if (pool.End && InMarkedChunk(pool, pool.End - 1)) pool.Bump = pool.End = nullptr;
  int64_t n = 0;
  for (PoolChunk& c : pool.Chunks) {
    if (c.Free != Marked) continue;
    munmap(c.Base, PoolChunkBytes);
    RefundPoolBytes(c.Carved);
    pool.Cells -= c.Carved / pool.CellBytes;
    n++;
  }
  std::erase_if(pool.Chunks, [](const PoolChunk& c) { return c.Free == Marked; });
  pool.Hint = 0;
  pool.ChunksReturned += n;
  return n;
}
