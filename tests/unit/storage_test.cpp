// List cells, the string store and the numeric conversions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "interp/errors.h"
#include "storage/ceiling.h"
#include "storage/numconv.h"
#include "storage/pool.h"
#include "storage/strings.h"
#include "storage/val.h"
#include "support.h"

namespace {
ListCell* IntList(std::initializer_list<int> xs) {
  ListCell* head = nullptr;
  ListCell** tail = &head;
  for (int x : xs) {
    NewCells(tail, 1);
    (*tail)->Val.Tag = INT;
    (*tail)->Val.Int = x;
    tail = &(*tail)->Next;
  }
  return head;
}

std::string Text(StrCell* s) { return StrText(s); }

// The cells a string of len characters takes.
int CellsFor(int len) { return len <= StrHeadChars ? 1 : 1 + (len - StrHeadChars + StrTailChars - 1) / StrTailChars; }

// The layout of every string the store builds: every cell but the last full,
// the rest of a short last cell NULs.
void ExpectStoreLayout(StrCell* s, int len, const std::string& where) {
  int cells = 0, used = 0;
  for (StrCell* c = s; c; c = c->Next, cells++) {
    int cap = c == s ? StrHeadChars : StrTailChars;
    int k = StrCellChars(c, c == s);
    used += k;
    if (c->Next) {
      EXPECT_EQ(k, cap) << where;
    } else {
      for (int i = k; i < cap; i++) EXPECT_EQ(c->Chars[i], 0) << where << " at " << i;
    }
  }
  EXPECT_EQ(used, len) << where;
  EXPECT_EQ(cells, CellsFor(len)) << where;
}

void DrainFreeList() {
  // Take every free cell so that the next demand makes a new page.
  int64_t n = FreeListCount();
  ListCell* hold = nullptr;
  NewCells(&hold, int32_t(n));
  static ListCell* kept = nullptr;  // held for the rest of the run
  if (hold) {
    ListCell* last = hold;
    while (last->Next) last = last->Next;
    last->Next = kept;
    kept = hold;
  }
}
// The free cells and the cells in use together are every cell the pool has.
void ExpectCellsAccounted() {
  EXPECT_EQ(FreeListCount() + ListCellsInUse(), ListPoolState().Cells);
  EXPECT_EQ(StrFreeListCount() + StrCellsInUse(), StrPoolState().Cells);
}
}  // namespace

TEST(ListCells, PagesAreMadeOnDemandAndLeftoversStayFree) {
  ErrorFlag = 0;
  DrainFreeList();
  int64_t pages = ListPagesMade();
  ListCell* l = nullptr;
  NewCells(&l, 300);
  EXPECT_EQ(ListPagesMade() - pages, 2);
  EXPECT_EQ(FreeListCount(), 212);
  EXPECT_EQ(ListLength(l), 300);
  for (ListCell* c = l; c; c = c->Next) {
    EXPECT_EQ(c->Refs, 1);
    EXPECT_EQ(c->Val.Tag, BOTTOM);
  }
  ListCell* c = l;
  for (int i = 1; i < ListPageCells; i++, c = c->Next) EXPECT_EQ(c->Next, c + 1);  // bumped in order
  ExpectCellsAccounted();
  ListCell* first = l;
  DelLPtr(l);
  EXPECT_EQ(FreeListCount(), 512);
  l = nullptr;
  NewCells(&l, 3);
  EXPECT_EQ(l, first);  // the run just freed is handed out again first
  EXPECT_EQ(ListPagesMade() - pages, 2);
  ExpectCellsAccounted();
  DelLPtr(l);
  l = nullptr;
  NewCells(&l, 0);
  NewCells(&l, -5);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(FreeListCount(), 512);
}

TEST(ListCells, CopyAtTheCountLimitGivesAFreshFirstCell) {
  ErrorFlag = 0;
  ListCell* l = IntList({1, 2});
  ListCell* second = l->Next;
  l->Refs = 65535;
  ListCell* c = CopyLPtr(l);
  EXPECT_NE(c, l);
  EXPECT_EQ(l->Refs, 65535);
  EXPECT_EQ(c->Refs, 1);
  EXPECT_EQ(c->Val.Int, 1);
  EXPECT_EQ(c->Next, second);
  EXPECT_EQ(second->Refs, 2);
  DelLPtr(c);
  EXPECT_EQ(second->Refs, 1);
  l->Refs = 1;
  DelLPtr(l);
}

TEST(ListCells, ReleaseStopsAtTheFirstSharedCell) {
  ErrorFlag = 0;
  ListCell* l = IntList({1, 2, 3});
  ListCell* second = CopyLPtr(l->Next);
  int64_t before = FreeListCount();
  DelLPtr(l);
  EXPECT_EQ(FreeListCount(), before + 1);
  EXPECT_EQ(second->Refs, 1);
  EXPECT_EQ(ListLength(second), 2);
  DelLPtr(second);
  EXPECT_EQ(FreeListCount(), before + 3);
}

TEST(ListCells, RepObjectWithItsOwnElement) {
  ErrorFlag = 0;
  Val v;
  v.Tag = LIST;
  v.List = nullptr;
  NewCells(&v.List, 1);
  v.List->Val.Tag = LIST;
  v.List->Val.List = IntList({7, 8});
  RepObject(v, v.List->Val);
  ASSERT_EQ(v.Tag, LIST);
  EXPECT_EQ(ListLength(v.List), 2);
  EXPECT_EQ(v.List->Val.Int, 7);
  EXPECT_EQ(v.List->Refs, 1);
  RepTag(v, BOTTOM);
}

TEST(ListCells, UnshareSpineCopiesFromTheFirstSharedCell) {
  ErrorFlag = 0;
  ListCell* l = IntList({1, 2, 3, 4});
  ListCell *first = l, *second = l->Next, *third = l->Next->Next;
  ListCell* other = CopyLPtr(third);
  UnshareSpine(&l);
  EXPECT_EQ(l, first);
  EXPECT_EQ(l->Next, second);
  EXPECT_NE(l->Next->Next, third);
  EXPECT_EQ(third->Refs, 1);
  int expect = 1;
  for (ListCell* c = l; c; c = c->Next) {
    EXPECT_EQ(c->Refs, 1);
    EXPECT_EQ(c->Val.Int, expect++);
  }
  EXPECT_EQ(ListLength(other), 2);
  ListCell* before = l;
  UnshareSpine(&l);  // all private: nothing changes
  EXPECT_EQ(l, before);
  DelLPtr(l);
  DelLPtr(other);
}

// An error already there (memory the system refused, say): copies are made
// no more, and the cells taken for them, and the references, go back.
TEST(ListCells, NoCopyIsMadeOrCellLostAfterAnError) {
  ErrorFlag = 0;
  ListCell* l = IntList({1, 2, 3});
  ListCell* other = CopyLPtr(l);
  int64_t used = ListCellsInUse();
  ErrorFlag = ErrHostMemory;
  UnshareSpine(&l);
  EXPECT_EQ(l, other);
  EXPECT_EQ(l->Refs, 2);
  l->Refs = 65535;
  EXPECT_EQ(CopyLPtr(l), nullptr);
  EXPECT_EQ(l->Refs, 65535);
  EXPECT_EQ(l->Next->Refs, 1);
  EXPECT_EQ(ListCellsInUse(), used);
  ErrorFlag = 0;
  l->Refs = 2;
  DelLPtr(l);
  DelLPtr(other);
}

TEST(ListCells, UnshareSpinesMakesRowsPrivate) {
  ErrorFlag = 0;
  ListCell* row = IntList({1, 2});
  ListCell* outer = nullptr;
  NewCells(&outer, 2);
  for (ListCell* c = outer; c; c = c->Next) {
    c->Val.Tag = LIST;
    c->Val.List = CopyLPtr(row);
  }
  ListCell* shared = CopyLPtr(outer);
  UnshareSpines(&shared);
  EXPECT_NE(shared, outer);
  for (ListCell* c = shared; c; c = c->Next) {
    EXPECT_EQ(c->Refs, 1);
    EXPECT_NE(c->Val.List, row);
    EXPECT_EQ(c->Val.List->Refs, 1);
  }
  EXPECT_EQ(row->Refs, 3);  // the caller's and the original outer list's two
  DelLPtr(shared);
  DelLPtr(outer);
  EXPECT_EQ(row->Refs, 1);
  DelLPtr(row);
}

TEST(ListCells, IsPairChecksLengthAndTags) {
  ErrorFlag = 0;
  struct Case {
    ListCell* list;
    uint16_t a, b;
    int want;
  } cases[] = {
      {IntList({1, 2}), 0xFFFF, 0xFFFF, 1},
      {IntList({1, 2, 3}), 0xFFFF, 0xFFFF, 0},
      {IntList({1}), 0xFFFF, 0xFFFF, 0},
      {IntList({1, 2}), 12, 16, 0},
  };
  for (auto& c : cases) {
    Val v;
    v.Tag = LIST;
    v.List = c.list;
    EXPECT_EQ(IsPair(v, c.a, c.b), c.want);
    RepTag(v, BOTTOM);
  }
  Val n;
  MakeInt(n, 3);
  EXPECT_EQ(IsPair(n, 0xFFFF, 0xFFFF), 0);
}

TEST(ListCells, ExhaustionIsReportedAndTheProcessGoesOn) {
  ErrorFlag = 0;
  DrainFreeList();
  SetPoolCeiling(PoolBytesUsed());
  ListCell* l = nullptr;
  std::string out = CaptureStdout([&] { NewCells(&l, 10); });
  EXPECT_EQ(out, "NO MORE LIST CELLS LEFT\n");
  EXPECT_EQ(ErrorFlag, ErrListCells);
  EXPECT_EQ(l, nullptr);
  ErrorFlag = 0;
  SetPoolCeiling(-1);
  NewCells(&l, 10);
  EXPECT_EQ(ErrorFlag, 0);
  EXPECT_EQ(ListLength(l), 10);
  DelLPtr(l);
}

TEST(ListCells, ExhaustionIsReportedOncePerPoolAndSilencesLaterReports) {
  ErrorFlag = 0;
  DrainFreeList();
  std::vector<StrCell*> held;
  while (StrFreeListCount() > 0) held.push_back(NewStrCell());
  SetPoolCeiling(PoolBytesUsed());
  ListCell* l = nullptr;
  Val arg;
  MakeInt(arg, 7);
  auto runOut = [&] {
    NewCells(&l, 10);
    NewCells(&l, 10);
    EXPECT_EQ(MakeString("a string of two cells"), nullptr);
    EXPECT_EQ(MakeString("and another"), nullptr);
    NewCells(&l, 1);
    // a report now would be about parts left incomplete
    PrimError("not a sequence", arg);
  };
  EXPECT_EQ(CaptureStdout(runOut), "NO MORE LIST CELLS LEFT\nNO MORE STRING CELLS LEFT\n");
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(arg.Tag, BOTTOM);
  EXPECT_TRUE(CellsRanOut());
  // The next command starts clean: the pools report again.
  ErrorFlag = 0;
  EXPECT_FALSE(CellsRanOut());
  MakeInt(arg, 7);
  EXPECT_EQ(CaptureStdout(runOut), "NO MORE LIST CELLS LEFT\nNO MORE STRING CELLS LEFT\n");
  SetPoolCeiling(-1);
  ErrorFlag = 0;
  for (StrCell* h : held) DelSPtr(h);
}

TEST(Strings, CellLayout) {
  ErrorFlag = 0;
  EXPECT_EQ(MakeString(""), nullptr);
  EXPECT_EQ(StrLength(nullptr), 0);
  StrCell* ten = MakeString("abcdefghij");
  EXPECT_EQ(ten->Next, nullptr);
  StrCell* eleven = MakeString("abcdefghijk");
  ASSERT_NE(eleven->Next, nullptr);
  EXPECT_EQ(eleven->Next->Chars[0], 'k');
  EXPECT_EQ(eleven->Next->Chars[1], 0);
  StrCell* twentytwo = MakeString("abcdefghijklmnopqrstuv");
  ASSERT_NE(twentytwo->Next, nullptr);
  EXPECT_EQ(twentytwo->Next->Next, nullptr);
  EXPECT_EQ(StrLength(twentytwo), 22);
  EXPECT_EQ(Text(twentytwo), "abcdefghijklmnopqrstuv");
  StrCell* copy = CopyString(twentytwo);
  EXPECT_NE(copy, twentytwo);
  EXPECT_EQ(StrCompare(copy, twentytwo), 0);
  for (StrCell* s : {ten, eleven, twentytwo, copy}) DelSPtr(s);
}

TEST(Strings, Ordering) {
  ErrorFlag = 0;
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"abc", "abd", -1}, {"abc", "ab", 1},  {"abcdefghij", "abcdefghijk", -1},
      {"\xc8", "z", 1},   {"", "", 0},       {"", "a", -1},
      {"abcdefghijklmnopq", "abcdefghijklmnopq", 0},
  };
  for (auto& c : cases) {
    StrCell *a = MakeString(c.a), *b = MakeString(c.b);
    int r = StrCompare(a, b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    DelSPtr(a);
    DelSPtr(b);
  }
}

TEST(Strings, ReadInPieces) {
  ErrorFlag = 0;
  StrCell* s = MakeString("abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
  StrCursor cur;
  char buf[256];
  StrOpen(cur, &s);
  ASSERT_EQ(StrRead(cur, buf, 256), 1);
  EXPECT_STREQ(buf, "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(StrRead(cur, buf, 256), 0);
  EXPECT_STREQ(buf, "");
  StrOpen(cur, &s);
  std::string got;
  int calls = 0;
  while (StrRead(cur, buf, 2)) {
    EXPECT_EQ(strlen(buf), 1u);
    got += buf;
    calls++;
  }
  EXPECT_EQ(calls, 30);
  EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyz0123");
  DelSPtr(s);
}

TEST(Strings, BuildWithCursor) {
  ErrorFlag = 0;
  for (int len : {0, 1, 10, 11, 22, 23, 40}) {
    StrCell* s = nullptr;
    StrCursor cur;
    StrOpen(cur, &s);
    std::string want;
    for (int i = 0; i < len; i++) {
      StrPut(cur, char('a' + i % 26));
      want += char('a' + i % 26);
    }
    StrPut(cur, 0);
    EXPECT_EQ(StrLength(s), len);
    EXPECT_EQ(Text(s), want);
    if (s) {
      EXPECT_EQ(StrRefs(s), 1);
    }
    DelSPtr(s);
  }
}

TEST(Strings, CopyAtTheCountLimitGivesAPrivateCopy) {
  ErrorFlag = 0;
  StrCell* s = MakeString("shared");
  StrRefs(s) = 65535;
  StrCell* c = CopySPtr(s);
  EXPECT_NE(c, s);
  EXPECT_EQ(StrRefs(s), 65535);
  EXPECT_EQ(StrRefs(c), 1);
  EXPECT_EQ(Text(c), "shared");
  DelSPtr(c);
  StrRefs(s) = 1;
  DelSPtr(s);
}

TEST(Strings, OneCharacterStrings) {
  InitTestWorld();
  EXPECT_EQ(CharStrings[0], nullptr);
  EXPECT_EQ(Text(CharStrings[65]), "A");
  EXPECT_EQ(StrLength(CharStrings[200]), 1);
  EXPECT_EQ((unsigned char)CharStrings[200]->Chars[0], 200);
}

TEST(Strings, ExhaustionIsReported) {
  ErrorFlag = 0;
  // Use up the free string cells, then refuse the next page.
  std::vector<StrCell*> held;
  while (StrFreeListCount() > 0) held.push_back(NewStrCell());
  SetPoolCeiling(PoolBytesUsed());
  StrCell* s = nullptr;
  std::string out = CaptureStdout([&] { s = MakeString("abc"); });
  EXPECT_EQ(out, "NO MORE STRING CELLS LEFT\n");
  EXPECT_EQ(ErrorFlag, ErrStrCells);
  EXPECT_EQ(s, nullptr);
  SetPoolCeiling(-1);
  ErrorFlag = 0;
  for (StrCell* h : held) DelSPtr(h);
}

TEST(Strings, ExhaustionPartWayGivesBackTheCellsTaken) {
  ErrorFlag = 0;
  // One free cell: the head fits, the second cell is refused.
  std::vector<StrCell*> held;
  while (StrFreeListCount() > 1) held.push_back(NewStrCell());
  SetPoolCeiling(PoolBytesUsed());
  StrCell* s = nullptr;
  std::string out = CaptureStdout([&] { s = MakeString("twenty characters!!!"); });
  EXPECT_EQ(out, "NO MORE STRING CELLS LEFT\n");
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(StrFreeListCount(), 1);
  SetPoolCeiling(-1);
  ErrorFlag = 0;
  for (StrCell* h : held) DelSPtr(h);
}

TEST(NumericConversions, ToIntegerAndToFloat) {
  struct Case {
    double x;
    int code;
    int32_t n;
  } cases[] = {
      {3.0000000001, 0, 3},          {2.9999999999, 1, 0},  {2147483647.0, 0, 2147483647},
      {-2147483648.0, 2, 0},         {1e10, 2, 0},          {-3.000000001, 0, -3},
      {-2.999999999, 1, 0},          {2.5, 1, 0},
  };
  for (auto& c : cases) {
    Val v;
    MakeFloat(v, c.x);
    int32_t n = 0;
    EXPECT_EQ(ToInteger(v, n), c.code) << c.x;
    if (c.code == 0) {
      EXPECT_EQ(n, c.n);
    }
  }
  Val b;
  MakeBool(b, 1);
  int32_t n;
  double x = 42;
  EXPECT_EQ(ToInteger(b, n), 1);
  EXPECT_EQ(ToFloat(b, x), 1);
  EXPECT_EQ(x, 42);
  Val i;
  MakeInt(i, -2147483647 - 1);
  EXPECT_EQ(ToFloat(i, x), 0);
  EXPECT_EQ(x, -2147483648.0);
}

namespace {
// Resident memory of this process, in bytes.
int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(f);
  return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

}  // namespace

TEST(ListCells, ManyPagesAcrossChunksHandEachCellOutOnce) {
  ErrorFlag = 0;
  DrainFreeList();
  // Three chunks' worth and more, taken in one call and in pieces: the fresh
  // cells left in a full chunk go to the free list, and no cell is given twice.
  const int32_t n = 3 * int32_t(PoolChunkBytes / sizeof(ListCell)) + 77;
  ListCell* l = nullptr;
  NewCells(&l, n / 2);
  for (int i = 0; i < 1000; i++) NewCells(&l, (n - n / 2) / 1000);
  NewCells(&l, n - ListLength(l));
  ASSERT_EQ(ListLength(l), n);
  std::set<ListCell*> seen;
  int32_t i = 0;
  for (ListCell* c = l; c; c = c->Next) {
    EXPECT_EQ(c->Refs, 1);
    EXPECT_EQ(c->Val.Tag, BOTTOM);
    c->Val.Tag = INT;
    c->Val.Int = i++;
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), size_t(n));
  ExpectCellsAccounted();
  DelLPtr(l);
  ExpectCellsAccounted();
}

TEST(Memory, WhollyFreeChunksGoBackToTheSystem) {
  ErrorFlag = 0;
  ReturnFreeMemory();
  int64_t before = ResidentBytes();
  const int32_t n = 4 << 20;  // 96 MB of cells
  const int64_t most = int64_t(n) * int64_t(sizeof(ListCell)) * 9 / 10;
  ListCell* l = nullptr;
  NewCells(&l, n);
  ASSERT_EQ(ErrorFlag, 0);
  std::vector<ListCell*> sample;
  int32_t i = 0;
  for (ListCell* c = l; c; c = c->Next, i++) {
    c->Val.Tag = INT;
    c->Val.Int = i;
    if (i % 4096 == 0) sample.push_back(c);
  }
  int64_t peak = ResidentBytes();
  EXPECT_GT(peak - before, most);
  size_t chunks = ListPoolState().Chunks.size();
  int64_t pages = ListPagesMade();
  int64_t charged = PoolBytesUsed();
  DelLPtr(l);
  EXPECT_GT(ReturnFreeMemory(), 0);
  EXPECT_LT(PoolBytesUsed(), charged - most);  // the ceiling's account follows
  EXPECT_LT(ListPoolState().Chunks.size(), chunks);
  EXPECT_LT(ResidentBytes() - before, 48 << 20);
  ExpectCellsAccounted();
  int gone = 0;
  for (ListCell* c : sample) gone += !PoolHolds(ListPoolState(), c);
  EXPECT_GT(gone, int(sample.size()) / 2);
  // Every free cell lies in a chunk still mapped, and allocation goes on:
  // cells are written and read back (a cell of an unmapped chunk would fault).
  ListCell* again = nullptr;
  NewCells(&again, n);
  ASSERT_EQ(ErrorFlag, 0);
  i = 0;
  int64_t unmapped = 0;
  for (ListCell* c = again; c; c = c->Next, i++) {
    unmapped += !PoolHolds(ListPoolState(), c);
    c->Val.Tag = INT;
    c->Val.Int = i;
  }
  EXPECT_EQ(unmapped, 0);
  EXPECT_GT(ListPagesMade(), pages);
  i = 0;
  for (ListCell* c = again; c; c = c->Next) EXPECT_EQ(c->Val.Int, i++);
  ExpectCellsAccounted();
  DelLPtr(again);
  ReturnFreeMemory();
}

TEST(Memory, SmallFreeShareKeepsItsChunks) {
  ErrorFlag = 0;
  ReturnFreeMemory();
  // A little free memory is not worth a walk of the free list.
  ListCell* l = nullptr;
  NewCells(&l, 1000);
  DelLPtr(l);
  EXPECT_EQ(ReturnFreeMemory(), 0);
  // Most of the pool free, but every chunk holds a cell in use: nothing to
  // give. The chunks there are now stay in use; the big list takes new ones.
  ReturnFreeMemory();
  DrainFreeList();
  // A chunk holds whole pages only.
  const int64_t pageBytes = ListPageCells * int64_t(sizeof(ListCell));
  const int32_t perChunk = int32_t(PoolChunkBytes / pageBytes * ListPageCells);
  // Larger than the rest of the pool, so that once it is free most is free.
  int64_t chunks = std::max<int64_t>(20, ListPoolState().Cells / perChunk + 1);
  ListCell* big = nullptr;
  NewCells(&big, chunks * perChunk);
  ListCell* pinned = nullptr;
  ListCell* c = big;
  for (int32_t i = 0; c; i++) {
    ListCell* next = c->Next;
    if (i % (perChunk / 2) == 0) {
      c->Next = pinned;
      pinned = c;
    } else {
      c->Next = nullptr;
      DelLPtr(c);
    }
    c = next;
  }
  size_t mapped = ListPoolState().Chunks.size();
  EXPECT_EQ(ReturnFreeMemory(), 0);
  EXPECT_EQ(ListPoolState().Chunks.size(), mapped);
  ExpectCellsAccounted();
  DelLPtr(pinned);
  EXPECT_GT(ReturnFreeMemory(), 0);
  ExpectCellsAccounted();
}

TEST(Memory, StringChunksGoBackToo) {
  ErrorFlag = 0;
  ReturnFreeMemory();
  std::string piece(1000, 'q');
  StrCell* s = nullptr;
  StrCursor out;
  StrOpen(out, &s);
  for (int i = 0; i < 12000; i++) ASSERT_TRUE(StrPutBytes(out, piece.data(), int64_t(piece.size())));
  StrPut(out, 0);
  EXPECT_EQ(StrLength(s), 12000 * 1000);
  int64_t returned = StrPoolState().ChunksReturned;
  DelSPtr(s);
  EXPECT_GT(ReturnFreeMemory(), 0);
  EXPECT_GT(StrPoolState().ChunksReturned, returned);
  ExpectCellsAccounted();
  StrCell* t = MakeString("after the return");
  EXPECT_EQ(Text(t), "after the return");
  DelSPtr(t);
}

TEST(Strings, BuiltFromByteRuns) {
  ErrorFlag = 0;
  // Every length around the cell edges, appended whole and in pieces of
  // every size; bytes 1 to 255 all come back, and the layout is the store's:
  // every cell but the last full, a short last cell ended by a NUL.
  std::string bytes;
  for (int i = 0; i < 600; i++) bytes += char(1 + i % 255);
  for (int len : {1, 9, 10, 11, 21, 22, 23, 34, 255, 600}) {
    for (int piece : {1, 3, 10, 12, 600}) {
      StrCell* s = nullptr;
      StrCursor out;
      StrOpen(out, &s);
      for (int at = 0; at < len; at += piece)
        ASSERT_TRUE(StrPutBytes(out, bytes.data() + at, std::min(piece, len - at)));
      StrPut(out, 0);
      std::string where = std::to_string(len) + " in pieces of " + std::to_string(piece);
      EXPECT_EQ(Text(s), bytes.substr(0, size_t(len))) << where;
      EXPECT_EQ(StrLength(s), len) << where;
      EXPECT_EQ(StrRefs(s), 1) << where;
      ExpectStoreLayout(s, len, where);
      StrCell* copy = CopyString(s);
      EXPECT_EQ(StrCompare(copy, s), 0) << where;
      DelSPtr(copy);
      DelSPtr(s);
    }
  }
}

TEST(Strings, BuiltInOneStepFromTheFreeListAndFreshCells) {
  ErrorFlag = 0;
  // Released strings leave cells with old characters on the free list; the
  // last length needs more cells than are free, so pages are made too.
  int more = int(StrFreeListCount()) * StrTailChars + 1000;
  std::string bytes;
  for (int i = 0; i < more; i++) bytes += char(1 + i % 255);
  EXPECT_EQ(MakeStringBytes(bytes.data(), 0), nullptr);
  for (int len : {1, 9, 10, 11, 21, 22, 23, 34, 255, more}) {
    DelSPtr(MakeString("a string that leaves its cells behind, full of old characters"));
    std::string where = std::to_string(len);
    int64_t inUse = StrCellsInUse(), pages = StrPagesMade();
    StrCell* s = MakeStringBytes(bytes.data(), len);
    EXPECT_EQ(Text(s), bytes.substr(0, size_t(len))) << where;
    EXPECT_EQ(StrRefs(s), 1) << where;
    EXPECT_EQ(StrCellsInUse(), inUse + CellsFor(len)) << where;
    if (len == more) {
      EXPECT_GT(StrPagesMade(), pages);
    }
    ExpectStoreLayout(s, len, where);
    DelSPtr(s);
  }
  // Whole strings appended after a run of bytes, the empty one and a
  // one-character one included.
  StrCell* middle = MakeString("klmnopqrstuvwxyz0123456789");
  StrCell* s = nullptr;
  StrCursor out;
  StrOpen(out, &s);
  ASSERT_TRUE(StrPutBytes(out, "abc", 3));
  for (StrCell* piece : {middle, static_cast<StrCell*>(nullptr), CharStrings['!'], middle})
    ASSERT_TRUE(StrPutString(out, piece));
  StrPut(out, 0);
  EXPECT_EQ(Text(s), "abcklmnopqrstuvwxyz0123456789!klmnopqrstuvwxyz0123456789");
  ExpectStoreLayout(s, 56, "pieces");
  DelSPtr(s);
  DelSPtr(middle);
  ExpectCellsAccounted();
}

TEST(Strings, OneCharacterStringsPastTheCountLimit) {
  InitTestWorld();
  ErrorFlag = 0;
  StrCell* q = CharStrings['q'];
  uint16_t refs = StrRefs(q);
  StrRefs(q) = 65534;
  EXPECT_EQ(CopyCharString('q'), q);
  EXPECT_EQ(StrRefs(q), 65535);
  // Past the limit: one spare, shared, of the same character.
  int64_t inUse = StrCellsInUse();
  StrCell* spare = CopyCharString('q');
  ASSERT_NE(spare, q);
  EXPECT_EQ(Text(spare), "q");
  EXPECT_EQ(CopyCharString('q'), spare);
  EXPECT_EQ(StrRefs(spare), 2);
  EXPECT_EQ(StrCellsInUse(), inUse + 1);
  // A spare at the limit in its turn gives way to another.
  StrRefs(spare) = 65535;
  StrCell* next = CopyCharString('q');
  EXPECT_NE(next, spare);
  EXPECT_EQ(StrRefs(next), 1);
  StrRefs(spare) = 1;
  DelSPtr(spare);
  // The spare in use goes with its last holder and is not handed out again.
  DelSPtr(next);
  EXPECT_EQ(StrCellsInUse(), inUse);
  StrCell* fresh = CopyCharString('q');
  EXPECT_EQ(StrRefs(fresh), 1);
  EXPECT_EQ(Text(fresh), "q");
  EXPECT_EQ(StrCellsInUse(), inUse + 1);
  DelSPtr(fresh);
  EXPECT_EQ(CopyCharString(0), nullptr);
  StrRefs(q) = refs;
  ExpectCellsAccounted();
}

namespace {
// A pool of its own with a plain cell, four pages to a chunk, handed out
// and taken back the way the list and string pools do it.
struct PlainCell {
  PlainCell* Next;
  char Pad[24];
};
constexpr int64_t PlainPageCells = PoolChunkBytes / int64_t(sizeof(PlainCell)) / 4;

struct PlainPool {
  CellPool Pool{.CellBytes = sizeof(PlainCell), .PageCells = PlainPageCells};
  PlainCell* FreeList = nullptr;
  bool AddPages(int n) {
    for (int i = 0; i < n; i++)
      if (!AddPoolPage(Pool)) return false;
    return true;
  }
  PlainCell* Take() {
    if (Pool.Bump == Pool.End) NextFreshRegion(Pool);
    auto* c = reinterpret_cast<PlainCell*>(Pool.Bump);
    Pool.Bump += sizeof(PlainCell);
    Pool.InUse++;
    return c;
  }
  void Release(PlainCell* c) {
    c->Next = FreeList;
    FreeList = c;
    Pool.InUse--;
  }
  ~PlainPool() {
    FreeList = nullptr;
    Pool.InUse = 0;
    ReturnFreeChunks(Pool, FreeList);
  }
};
}  // namespace

TEST(Memory, GivingBackNeedsHalfTheCellsFreeAndEightMiBOfThem) {
  const int64_t cellBytes = 32, eightMiB = 8 * PoolChunkBytes / cellBytes;
  struct {
    int64_t Cells, InUse;
    bool Worth;
  } cases[] = {
      {2 * eightMiB, eightMiB, true},          // exactly half free, exactly 8 MiB
      {2 * eightMiB, eightMiB + 1, false},     // one cell short of half
      {2 * eightMiB - 2, eightMiB - 1, false}, // half free, one cell under 8 MiB
      {4 * eightMiB, eightMiB, true},
      {eightMiB, 0, true},
      {eightMiB - 1, 0, false},
  };
  for (const auto& c : cases) {
    CellPool pool{.CellBytes = cellBytes, .PageCells = 1024};
    pool.Cells = c.Cells;
    pool.InUse = c.InUse;
    EXPECT_EQ(PoolWorthReturning(pool), c.Worth) << c.Cells << " cells, " << c.InUse << " in use";
  }
}

TEST(Memory, FreshCellsInHandAndWaitingCountAsFree) {
  // Nine chunks, nothing handed out: one region in hand, the other chunks'
  // pages waiting. All of them are free, and all go back.
  {
    PlainPool p;
    ASSERT_TRUE(p.AddPages(36));
    ASSERT_EQ(p.Pool.Chunks.size(), 9u);
    ASSERT_FALSE(p.Pool.Waiting.empty());
    EXPECT_EQ(PoolFreshCells(p.Pool), p.Pool.Cells);
    EXPECT_EQ(ReturnFreeChunks(p.Pool, p.FreeList), 9);
    EXPECT_EQ(p.Pool.Cells, 0);
    EXPECT_EQ(PoolFreshCells(p.Pool), 0);
  }
  // Every cell handed out and released but half of the last page, still
  // fresh in hand: the chunk holding it goes back with the others.
  {
    PlainPool p;
    ASSERT_TRUE(p.AddPages(36));
    int64_t charged = PoolBytesUsed();
    std::vector<PlainCell*> taken;
    for (int64_t i = 0; i < p.Pool.Cells - PlainPageCells / 2; i++) taken.push_back(p.Take());
    ASSERT_TRUE(p.Pool.Waiting.empty());
    ASSERT_EQ(PoolFreshCells(p.Pool), PlainPageCells / 2);
    for (PlainCell* c : taken) c->Pad[0] = 1;  // each cell is real memory
    for (PlainCell* c : taken) p.Release(c);
    EXPECT_EQ(ReturnFreeChunks(p.Pool, p.FreeList), 9);
    EXPECT_EQ(p.FreeList, nullptr);
    EXPECT_TRUE(p.Pool.Chunks.empty());
    EXPECT_EQ(PoolBytesUsed(), charged - 36 * PlainPageCells * int64_t(sizeof(PlainCell)));
  }
}
