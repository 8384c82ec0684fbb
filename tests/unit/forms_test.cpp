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
  } cases[] = {
      {"<1,2,3>", "[/sys/id, /sys/id]"},
      {"<1,2,3>", "FILTER #t END"},
      {"<1,2,3,4,5,6>", "INSERT /sys/id END"},
      {"3", "/sys/iota"},
      {"<<1,2,3>,<4,5,6>>", "/sys/trans"},
      {"<1,2>", "[#1, #2, 1]"},
  };
  for (auto apply : {Apply, ApplyExpr}) {
    for (auto& c : cases) {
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

// A predicate that answers with no boolean part way through: FILTER gives
// back the cells of what it had kept so far.
TEST(Forms, FilterReleasesWhatItKeptWhenThePredicateFails) {
  InitTestWorld();
  ListCell* warm = nullptr;  // enough free cells that no page is made below
  NewCells(&warm, 64);
  DelLPtr(warm);
  int64_t before = FreeListCount();
  Val x = Read("<t,t,t,5,t>", false);
  Val f = Read("FILTER /sys/id END", true);
  std::string out = CaptureStdout([&] { Apply(x, f); });
  EXPECT_EQ(x.Tag, BOTTOM);
  EXPECT_NE(out.find("non-boolean predicate\n5\n"), std::string::npos) << out;
  RepTag(f, BOTTOM);
  EXPECT_EQ(FreeListCount(), before);
}
