// The memory behind the list-cell and string-cell pools. Cells are carved
// from chunks mapped from the system: a page is the next stretch of the
// newest chunk, counted against the pool ceiling, and its cells are handed
// out by bumping a pointer, region by region, untouched until then.
// Released cells go to the owner's free list. When
// a command ends with most cells free, chunks whose cells are all free are
// taken off the free list and given back to the system. This unit owns the
// chunks; each owner keeps its free list and its cells' layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The size a chunk is mapped at; where the address space is too tight for
// it, smaller chunks are mapped, down to one page.
constexpr int64_t PoolChunkBytes = int64_t(1) << 20;

struct PoolChunk {
  char* Base;
  int64_t Bytes;   // the size it was mapped at
  int64_t Carved;  // bytes made into pages so far
  int64_t Free;    // free cells, counted while chunks are given back
};

// Fresh cells not yet handed out, [Start, End) of one chunk.
struct FreshRegion {
  char* Start;
  char* End;
};

struct CellPool {
  int64_t CellBytes;
  int64_t PageCells;
  char* Bump = nullptr;  // the next fresh cell of the region in hand
  char* End = nullptr;   // the end of that region
  // Regions carved while another was in hand, handed out in turn.
  std::vector<FreshRegion> Waiting{};
  char* Top = nullptr;  // the chunk pages are carved from
  int64_t Cells = 0;     // cells carved and still mapped
  int64_t InUse = 0;     // cells handed out and not yet released
  int64_t PagesMade = 0;
  int64_t ChunksReturned = 0;
  // The pool when a walk last found no chunk to give back; no new walk
  // until it has grown or cells held across commands were released.
  int64_t FruitlessCells = 0;
  int64_t FruitlessInUse = 0;
  std::vector<PoolChunk> Chunks{};  // sorted by address
  size_t Hint = 0;                // the chunk found last
};

// Adds one page of fresh cells and returns its start; null when the ceiling
// or the system refuses it.
char* AddPoolPage(CellPool& pool);

// Puts the next waiting region in hand, once the one in hand is used up;
// the caller knows there are fresh cells.
void NextFreshRegion(CellPool& pool);

// The fresh cells, in hand and waiting.
int64_t PoolFreshCells(const CellPool& pool);

inline int64_t PoolFreeCells(const CellPool& pool) { return pool.Cells - pool.InUse; }

// True when the cell lies in a chunk that is still mapped.
bool PoolHolds(const CellPool& pool, const void* cell);

// Whether giving chunks back is worth a walk of the free list: many free
// bytes, most of the pool free, and a change since a walk that found none.
bool PoolWorthReturning(const CellPool& pool);

// Giving chunks back, for an owner whose free cells link through Next:
// count the free cells of each chunk, drop the cells of wholly free chunks
// from the free list, then unmap those chunks. Returns the chunks given back.
// The fresh cells not yet handed out count as free.
void ClearChunkCounts(CellPool& pool);
// Marks the wholly free chunks; false when there is none.
bool MarkFreeChunks(CellPool& pool);
int64_t UnmapMarkedChunks(CellPool& pool);

constexpr int64_t PoolChunkMarked = -1;

// The chunk holding the cell, or null. The one found last is tried first,
// since cells freed together mostly lie together.
PoolChunk* SearchChunk(CellPool& pool, const void* cell);
inline PoolChunk* PoolChunkOf(CellPool& pool, const void* cell) {
  auto* p = static_cast<const char*>(cell);
  if (pool.Hint < pool.Chunks.size()) {
    PoolChunk& c = pool.Chunks[pool.Hint];
    if (p >= c.Base && p < c.Base + c.Bytes) return &c;
  }
  return SearchChunk(pool, cell);
}
inline void CountFreeCell(CellPool& pool, const void* cell) {
  if (PoolChunk* c = PoolChunkOf(pool, cell)) c->Free++;
}
inline bool InMarkedChunk(CellPool& pool, const void* cell) {
  PoolChunk* c = PoolChunkOf(pool, cell);
  return c && c->Free == PoolChunkMarked;
}

template <typename Cell>
int64_t ReturnFreeChunks(CellPool& pool, Cell*& freeList) {
  if (!PoolWorthReturning(pool)) return 0;
  ClearChunkCounts(pool);
  for (Cell* c = freeList; c; c = c->Next) CountFreeCell(pool, c);
  if (!MarkFreeChunks(pool)) {
    pool.FruitlessCells = pool.Cells;
    pool.FruitlessInUse = pool.InUse;
    return 0;
  }
  Cell** slot = &freeList;
  for (Cell* c = freeList; c; c = c->Next)
    if (!InMarkedChunk(pool, c)) {
      *slot = c;
      slot = &c->Next;
    }
  *slot = nullptr;
  return UnmapMarkedChunks(pool);
}
