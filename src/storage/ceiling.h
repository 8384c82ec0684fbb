// The memory ceiling of the cell pools. Linux overcommits memory, so the
// general allocator would almost never refuse a page; the pools instead
// refuse once their pages together reach a ceiling: three quarters of
// physical memory, or less when an address-space or data limit or the
// process's memory cgroup allows less, always keeping room for the rest of
// the program (stdio, open files, host paths). Large host blocks that grow
// with a definition (its compiled form) are counted against the same
// ceiling, so that memory runs out with a report rather than the system
// ending the process. This unit owns that account.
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

// A block from the host allocator counted against the ceiling; null when
// the ceiling would be passed or the allocator refuses. FreeHostBlock gives
// it back and refunds it (null is ignored).
void* AllocHostBlock(size_t bytes);
void FreeHostBlock(void* block);

// The ceiling in bytes, and a way for tests to lower (or restore) it.
int64_t PoolCeiling();
void SetPoolCeiling(int64_t bytes);
int64_t PoolBytesUsed();

// Bytes the process may still take before a limit stops it (RLIMIT_AS,
// RLIMIT_DATA, its memory cgroup); INT64_MAX when nothing limits it.
int64_t HostHeadroom();

// The least room left under the memory limits of the cgroups named in a
// /proc/PID/cgroup text, their own and every ancestor's, with the cgroup
// file systems mounted at fsRoot (v2 directly, v1 under "memory");
// INT64_MAX when none has a limit.
int64_t CgroupHeadroom(const char* cgroupText, const char* fsRoot);
