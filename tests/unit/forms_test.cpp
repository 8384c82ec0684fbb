// The forms when list cells run out, walked and compiled: each stops at
// once, never uses the cell that was refused, and leaves a value that can
// be released.
#include <gtest/gtest.h>

#include <string>

#include "defs/parser.h"
#include "eval/apply.h"
#include "eval/compile.h"
#include "interp/errors.h"
#include "storage/ceiling.h"
#include "syntax/printer.h"
#include "syntax/reader.h"
#include "support.h"

namespace {
Val Read(const std::string& text, bool expr) {
  TextStream t(text, RootNode);
  Val v;
  if (expr) ParseExpr(t.S, v);
  else ReadObject(t.S, v);
  return v;
}

// Applies the expression to the object with no free cells left and no page
// to be had; returns what was printed.
std::string ApplyStarved(const std::string& object, const std::string& expr, Val& x,
                         void (*apply)(Val&, Val&)) {
  x = Read(object, false);
  Val f = Read(expr, true);
  ListCell* hold = nullptr;
  NewCells(&hold, int32_t(FreeListCount()));
  SetPoolCeiling(PoolBytesUsed());
  std::string out = CaptureStdout([&] { apply(x, f); });
  SetPoolCeiling(-1);
  DelLPtr(hold);
  RepTag(f, BOTTOM);
  return out;
}
}  // namespace

TEST(FormsOutOfCells, EachStopsAtOnce) {
  InitTestWorld();
  struct Case {
    const char *object, *expr;
    bool compiledToo = true;  // the compiled engine needs cells here as well
  } cases[] = {
      {"<1,2,3>", "[/sys/id, /sys/id]"},
      {"<1,2,3>", "FILTER #t END", false},
      {"<1,2,3,4,5,6>", "INSERT /sys/id END"},
      {"3", "/sys/iota"},
      {"<<1,2,3>,<4,5,6>>", "/sys/trans"},
      {"<1,2>", "[#1, #2, 1]"},
  };
  for (auto apply : {Apply, ApplyExpr}) {
    for (auto& c : cases) {
      if (apply == ApplyExpr && !c.compiledToo) continue;
      ErrorFlag = 0;
      Val x;
      std::string out = ApplyStarved(c.object, c.expr, x, apply);
      EXPECT_EQ(ErrorFlag, ErrListCells) << c.expr;
      EXPECT_EQ(out.find("NO MORE LIST CELLS LEFT\n"), 0u) << c.expr << ": " << out;
      // whatever is left is a sound value: printing and releasing it is safe
      CaptureStdout([&] { PrintObject(x); });
      RepTag(x, BOTTOM);
      ErrorFlag = 0;
    }
  }
}

// The compiled FILTER keeps the cells of a list it alone holds, so it needs
// none even when none can be had.
TEST(FormsOutOfCells, CompiledFilterKeepsPrivateCells) {
  InitTestWorld();
  ErrorFlag = 0;
  Val x;
  std::string out = ApplyStarved("<1,<2>,3,<4>,5>", "FILTER /math/logic/atom END", x, ApplyExpr);
  EXPECT_EQ(ErrorFlag, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(CaptureStdout([&] { PrintObject(x); }), "<1,3,5>");
  RepTag(x, BOTTOM);

  // The same list held twice, from its second cell on: the compiled FILTER
  // keeps the first cell in place and copies what it keeps of the rest.
  x = Read("<1,<2>,3,<4>,5>", false);
  Val other;
  other.Tag = LIST;
  other.List = CopyLPtr(x.List->Next);
  ListCell* first = x.List;
  Val f = Read("FILTER /math/logic/atom END", true);
  ApplyExpr(x, f);
  EXPECT_EQ(ErrorFlag, 0);
  EXPECT_EQ(x.List, first);
  EXPECT_EQ(CaptureStdout([&] { PrintObject(x); }), "<1,3,5>");
  EXPECT_EQ(CaptureStdout([&] { PrintObject(other); }), "<<2>,3,<4>,5>");
  RepTag(x, BOTTOM);
  RepTag(other, BOTTOM);
  RepTag(f, BOTTOM);
  ErrorFlag = 0;
}

// A predicate that answers with no boolean part way through: FILTER gives
// back the cells of what it had kept so far.
// Compiled, the list is private up to its shared tail in the second case,
// so both the cells kept in place and the copies go back.
TEST(Forms, FilterReleasesWhatItKeptWhenThePredicateFails) {
  InitTestWorld();
  for (auto apply : {Apply, ApplyExpr}) {
    for (bool sharedTail : {false, true}) {
      ListCell* warm = nullptr;  // enough free cells that no page is made below
      NewCells(&warm, 64);
      DelLPtr(warm);
      int64_t before = FreeListCount();
      Val x = Read("<f,t,t,t,5,t>", false);
      ListCell* tail = sharedTail ? CopyLPtr(x.List->Next->Next) : nullptr;
      Val f = Read("FILTER /sys/id END", true);
      std::string out = CaptureStdout([&] { apply(x, f); });
      EXPECT_EQ(x.Tag, BOTTOM);
      EXPECT_NE(out.find("non-boolean predicate\n5\n"), std::string::npos) << out;
      if (tail) {
        EXPECT_EQ(ListLength(tail), 4);
      }
      DelLPtr(tail);
      RepTag(f, BOTTOM);
      EXPECT_EQ(FreeListCount(), before);
    }
  }
}
