/*
 * Keeps the chunks and fresh regions of a cell pool. AddPoolPage charges a page to the ceiling,
 * carves it from the chunk at Top, or from a new one when that has no room, and adds its cells to
 * the fresh ones. Giving memory back has a fixed order: ClearChunkCounts, the count of the owner's
 * free list, MarkFreeChunks, the owner's unlinking, then UnmapMarkedChunks. The Free field of the
 * chunks carries the result between these steps.
 */
#include "storage/pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <new>

#include "storage/ceiling.h"

namespace {
int64_t PageBytes(const CellPool& pool) { return pool.CellBytes * pool.PageCells; }

// The first chunk that starts above p.
auto ChunkAbove(const std::vector<PoolChunk>& chunks, const char* p) {
  return std::upper_bound(chunks.begin(), chunks.end(), p,
                          [](const char* a, const PoolChunk& c) { return a < c.Base; });
}

// The index of the chunk holding the cell, or -1.
int64_t FindChunk(const std::vector<PoolChunk>& chunks, const void* cell) {
  auto* p = static_cast<const char*>(cell);
  auto it = ChunkAbove(chunks, p);
  if (it == chunks.begin()) return -1;
  // With 100-byte chunks at 100 and 300, a cell at 150 gives index 0, while 250 lies past that
  // chunk's end and gives -1.
  size_t i = size_t(it - chunks.begin()) - 1;
  return p < chunks[i].Base + chunks[i].Bytes ? int64_t(i) : -1;
}

// Maps a new chunk and makes it the one pages are carved from: of the usual
// size, or as large as the address space still allows, at least one page.
bool StartChunk(CellPool& pool) {
  int64_t bytes = PoolChunkBytes;
  void* m = MAP_FAILED;
  // Halving stops before a chunk would be smaller than a page: for a page of 300 KiB, 1024 and 512
  // KiB are tried.
  for (; bytes >= PageBytes(pool); bytes /= 2) {
    m = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) break;
  }
  if (m == MAP_FAILED) return false;
  auto* base = static_cast<char*>(m);
  try {
    pool.Chunks.insert(ChunkAbove(pool.Chunks, base), PoolChunk{base, bytes, 0, 0});
    pool.Waiting.reserve(pool.Waiting.size() + 1);  // so that adding the page cannot fail
  } catch (const std::bad_alloc&) {
    // When it was the reserve that threw, the chunk is already listed and must go before its
    // memory is unmapped.
    std::erase_if(pool.Chunks, [&](const PoolChunk& c) { return c.Base == base; });
    munmap(m, size_t(bytes));
    return false;
  }
  pool.Top = base;
  return true;
}

// The page [page, page + bytes) joins the fresh cells: it extends the region
// it follows, or is taken in hand, or waits its turn.
void AddFresh(CellPool& pool, char* page, int64_t bytes) {
  if (!pool.Waiting.empty() && pool.Waiting.back().End == page) {
    pool.Waiting.back().End += bytes;
  } else if (pool.Waiting.empty() && pool.End == page) {
    pool.End += bytes;
  } else if (pool.Bump == pool.End && pool.Waiting.empty()) {
    pool.Bump = page;
    pool.End = page + bytes;
  } else {
    pool.Waiting.push_back(FreshRegion{page, page + bytes});
  }
}
}  // namespace

char* AddPoolPage(CellPool& pool) {
  assert(pool.CellBytes > 0 && pool.PageCells > 0 && "a pool is set up before its first page");
  int64_t bytes = PageBytes(pool);
  if (!ChargePoolPage(bytes)) return nullptr;
  PoolChunk* top = pool.Top ? PoolChunkOf(pool, pool.Top) : nullptr;
  if (!top || top->Carved + bytes > top->Bytes) {
    if (!StartChunk(pool)) {
      RefundPoolBytes(bytes);
      return nullptr;
    }
    // StartChunk inserts into Chunks, which can move the elements, so the chunk is looked up
    // again.
    top = PoolChunkOf(pool, pool.Top);
  }
  char* page = top->Base + top->Carved;
  AddFresh(pool, page, bytes);
  top->Carved += bytes;
  pool.Cells += pool.PageCells;
  pool.PagesMade++;
  return page;
}

void NextFreshRegion(CellPool& pool) {
  assert(!pool.Waiting.empty() && "a fresh region is taken only when one is waiting");
  pool.Bump = pool.Waiting.front().Start;
  pool.End = pool.Waiting.front().End;
  pool.Waiting.erase(pool.Waiting.begin());
}

int64_t PoolFreshCells(const CellPool& pool) {
  int64_t bytes = pool.End - pool.Bump;
  for (const FreshRegion& r : pool.Waiting) bytes += r.End - r.Start;
  return bytes / pool.CellBytes;
}

PoolChunk* SearchChunk(CellPool& pool, const void* cell) {
  int64_t i = FindChunk(pool.Chunks, cell);
  if (i < 0) return nullptr;
  pool.Hint = size_t(i);
  return &pool.Chunks[size_t(i)];
}

bool PoolHolds(const CellPool& pool, const void* cell) { return FindChunk(pool.Chunks, cell) >= 0; }

bool PoolWorthReturning(const CellPool& pool) {
  int64_t free = PoolFreeCells(pool);
  // Both size tests below must hold. With 16-byte cells, 8 MiB is 524288 free cells, enough for a
  // pool of 1000000 cells, while one of 1100000 needs 550000.
  bool changed = pool.Cells > pool.FruitlessCells || pool.InUse < pool.FruitlessInUse;
  return changed && free * pool.CellBytes >= 8 * PoolChunkBytes && free * 2 >= pool.Cells;
}

void ClearChunkCounts(CellPool& pool) {
  for (PoolChunk& c : pool.Chunks) c.Free = 0;
  if (pool.Bump < pool.End) PoolChunkOf(pool, pool.Bump)->Free += (pool.End - pool.Bump) / pool.CellBytes;
  for (const FreshRegion& r : pool.Waiting) PoolChunkOf(pool, r.Start)->Free += (r.End - r.Start) / pool.CellBytes;
}

bool MarkFreeChunks(CellPool& pool) {
  bool any = false;
  for (PoolChunk& c : pool.Chunks) {
    // Carved is compared, not Bytes, so a partly carved chunk qualifies: with 100 cells carved, 70
    // on the free list and 30 fresh are enough.
    if (c.Free * pool.CellBytes != c.Carved) continue;
    c.Free = PoolChunkMarked;
    any = true;
  }
  return any;
}

int64_t UnmapMarkedChunks(CellPool& pool) {
  // Bump, Waiting and Top must let go of marked chunks while Chunks still lists them, since the
  // lookup needs the entries; otherwise cells would be handed out from unmapped memory.
  if (pool.Bump < pool.End && InMarkedChunk(pool, pool.Bump)) pool.Bump = pool.End = nullptr;
  std::erase_if(pool.Waiting, [&](const FreshRegion& r) { return InMarkedChunk(pool, r.Start); });
  if (pool.Top && InMarkedChunk(pool, pool.Top)) pool.Top = nullptr;
  if (pool.Bump == pool.End && !pool.Waiting.empty()) NextFreshRegion(pool);
  int64_t n = 0;
  for (PoolChunk& c : pool.Chunks) {
    if (c.Free != PoolChunkMarked) continue;
    munmap(c.Base, size_t(c.Bytes));
    // Pages were charged as they were carved, so the uncarved rest of the chunk is not refunded.
    RefundPoolBytes(c.Carved);
    pool.Cells -= c.Carved / pool.CellBytes;
    n++;
  }
  std::erase_if(pool.Chunks, [](const PoolChunk& c) { return c.Free == PoolChunkMarked; });
  // Erasing shifts the indexes; PoolChunkOf checks the hint's range, so 0 works even when no chunk
  // is left.
  pool.Hint = 0;
  pool.ChunksReturned += n;
  return n;
}
