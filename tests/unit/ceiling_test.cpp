// The pool ceiling: the exact edge of a page, and the limits of the host
// (resource limits, memory cgroups) that lower it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "storage/ceiling.h"

namespace {
constexpr int64_t MiB = int64_t(1) << 20;

// A figure of /proc/self/status in bytes.
int64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(strlen(key))) * 1024;
  return -1;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}
}  // namespace

TEST(PoolCeiling, AdmitsAPageThatFitsExactly) {
  SetPoolCeiling(PoolBytesUsed() + 4096);
  EXPECT_NE(AllocPoolPage(4096), nullptr);
  EXPECT_EQ(PoolBytesUsed(), PoolCeiling());
  EXPECT_EQ(AllocPoolPage(1), nullptr);
  SetPoolCeiling(-1);
}

TEST(PoolCeiling, FollowsTheAddressSpaceAndDataLimits) {
  struct Case {
    int Resource;
    const char* Figure;
  } cases[] = {{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}};
  for (const Case& c : cases) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(c.Resource, &saved), 0);
    int64_t inUse = StatusBytes(c.Figure);
    ASSERT_GT(inUse, 0);
    struct rlimit lowered = saved;
    lowered.rlim_cur = rlim_t(inUse + 64 * MiB);
    if (saved.rlim_max != RLIM_INFINITY && lowered.rlim_cur > saved.rlim_max) continue;
    ASSERT_EQ(setrlimit(c.Resource, &lowered), 0);
    int64_t room = HostHeadroom();
    SetPoolCeiling(-1);
    int64_t ceiling = PoolCeiling();
    setrlimit(c.Resource, &saved);
    SetPoolCeiling(-1);
    EXPECT_LE(room, 65 * MiB) << c.Figure;  // the test itself may shrink a little
    EXPECT_GT(room, 32 * MiB) << c.Figure;
    // A quarter of the room is kept for the rest of the program.
    EXPECT_LE(ceiling, room * 3 / 4) << c.Figure;
    EXPECT_GT(ceiling, room / 2) << c.Figure;
  }
}

namespace {
struct CgroupFile {
  const char* Path;
  const char* Text;
};
struct CgroupCase {
  const char* Groups;  // a /proc/PID/cgroup text
  int64_t Room;
};

// Writes the files of a cgroup file system below a fresh directory (their
// directories made first) and checks the room each cgroup text leaves.
void ExpectRooms(std::initializer_list<CgroupFile> files, std::initializer_list<CgroupCase> cases) {
  char base[] = "/tmp/kelcgXXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  std::string root = base;
  for (const CgroupFile& f : files) {
    std::string path = root + "/" + f.Path;
    for (size_t at = root.size() + 1; (at = path.find('/', at)) != std::string::npos; at++)
      mkdir(path.substr(0, at).c_str(), 0755);
    WriteFile(path, f.Text);
  }
  for (const CgroupCase& c : cases) EXPECT_EQ(CgroupHeadroom(c.Groups, root.c_str()), c.Room) << c.Groups;
  std::string rm = "rm -rf " + root;
  EXPECT_EQ(system(rm.c_str()), 0);
}
}  // namespace

TEST(PoolCeiling, CgroupRoomIsTheLeastOverTheGroupAndItsAncestors) {
  ExpectRooms(
      {
          // v2: a limit on the parent binds a child without one.
          {"a/memory.max", "1000000\n"},
          {"a/memory.current", "400000\n"},
          {"a/b/memory.max", "max\n"},
          {"a/b/memory.current", "300000\n"},
          // v1: the memory hierarchy, its own limit and usage file names.
          {"memory/x/memory.limit_in_bytes", "500000\n"},
          {"memory/x/memory.usage_in_bytes", "100000\n"},
          {"memory/memory.limit_in_bytes", "9223372036854771712\n"},
      },
      {
          {"0::/a/b\n", 600000},
          {"4:memory:/x\n", 400000},
          {"3:cpu,memory:/x\n", 400000},
          {"1:cpu:/x\n2:name=systemd:/a/b\n", INT64_MAX},
          {"0::/a/b\n4:memory:/x\n", 400000},
          {"0::/\n", INT64_MAX},
          {"", INT64_MAX},
      });
}

TEST(PoolCeiling, CgroupTopLimitCountsAndUsageAboveALimitLeavesNoRoom) {
  ExpectRooms(
      {
          // v2: the hierarchy's top directory has the only limit above c;
          // the group over is using more than its own limit.
          {"memory.max", "2000000\n"},
          {"memory.current", "500000\n"},
          {"c/memory.max", "max\n"},
          {"over/memory.max", "100000\n"},
          {"over/memory.current", "150000\n"},
          // v1: the same, under the memory hierarchy's own file names.
          {"memory/memory.limit_in_bytes", "3000000\n"},
          {"memory/memory.usage_in_bytes", "1000000\n"},
          {"memory/c/memory.usage_in_bytes", "10\n"},
          {"memory/over/memory.limit_in_bytes", "100000\n"},
          {"memory/over/memory.usage_in_bytes", "250000\n"},
      },
      {
          {"0::/c\n", 1500000},
          {"0::/\n", 1500000},
          {"0::/over\n", 0},
          {"4:memory:/c\n", 2000000},
          {"4:memory:/over\n", 0},
          {"0::/c\n4:memory:/over\n", 0},
      });
}

TEST(PoolCeiling, WithoutALimitThreeQuartersOfPhysicalMemory) {
  int64_t physical = int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  ASSERT_GT(physical, 0);
  if (HostHeadroom() < physical) GTEST_SKIP() << "a limit of this host binds the pools";
  SetPoolCeiling(-1);
  EXPECT_EQ(PoolCeiling(), physical / 4 * 3);
}

TEST(PoolCeiling, HostBlocksAreCountedAgainstIt) {
  int64_t before = PoolBytesUsed();
  void* block = AllocHostBlock(100000);
  ASSERT_NE(block, nullptr);
  memset(block, 1, 100000);
  EXPECT_GE(PoolBytesUsed(), before + 100000);
  // No room for a second block of that size: refused, and nothing charged.
  SetPoolCeiling(PoolBytesUsed() + 50000);
  int64_t held = PoolBytesUsed();
  EXPECT_EQ(AllocHostBlock(100000), nullptr);
  EXPECT_EQ(PoolBytesUsed(), held);
  FreeHostBlock(block);
  EXPECT_EQ(PoolBytesUsed(), before);
  // Given back, the room is there again.
  void* again = AllocHostBlock(40000);
  EXPECT_NE(again, nullptr);
  FreeHostBlock(again);
  SetPoolCeiling(-1);
}
