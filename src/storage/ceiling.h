// The memory ceiling of the cell pools. Linux overcommits memory, so the
// general allocator would almost never refuse a page; the pools instead
// refuse once their pages together reach a ceiling derived from the
// machine's physical memory. This unit owns that account.
#pragma once
#include <cstddef>
#include <cstdint>

// Allocates one page of the given size for a pool, or returns null when the
// ceiling would be passed or the allocator refuses.
void* AllocPoolPage(size_t bytes);

// Counts a page of the given size against the ceiling; false when it would
// pass it. Pools that map their own memory (storage/pool.h) charge each page
// so, and refund the pages they give back to the system.
bool ChargePoolPage(int64_t bytes);
void RefundPoolBytes(int64_t bytes);

// The ceiling in bytes, and a way for tests to lower (or restore) it.
int64_t PoolCeiling();
void SetPoolCeiling(int64_t bytes);
int64_t PoolBytesUsed();
