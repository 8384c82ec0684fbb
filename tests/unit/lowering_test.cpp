// Lowering: which nodes an expression becomes. Spellings of one program
// land on the same nodes; a binary primitive after a construction of two is
// one binary node whatever its operands are; read-only parts are marked.
#include <gtest/gtest.h>

#include <string>

#include "defs/parser.h"
#include "eval/compile.h"
#include "support.h"

namespace {
std::string Dump(const std::string& text) {
  InitTestWorld();
  TextStream t(text, RootNode);
  Val f;
  ParseExpr(t.S, f);
  std::string out = DumpCompiled(f);
  RepTag(f, BOTTOM);
  return out;
}

struct Case {
  const char* Expr;
  const char* Dump;
};

const Case Cases[] = {
    // One binary node, both orders, each operand in its own shape.
    {"[/sys/id,#2] | /math/logic/<",
     "Compose ro\n  Binary < ro\n    Prim id ro\n    Const ro\n"},
    {"[#2,/sys/id] | /math/logic/>",
     "Compose ro\n  Binary > ro\n    Const ro\n    Prim id ro\n"},
    {"[/sys/length,#1] | /math/arith/+",
     "Compose ro\n  Binary + ro\n    Prim length ro\n    Const ro\n"},
    // Computed operands: still one binary node, run in full where needed.
    {"[/sys/tl | /sys/length, /sys/iota | /sys/length] | /math/arith/-",
     "Compose\n  Binary -\n    Compose ro\n      Prim tl ro\n      Prim length ro\n"
     "    Compose\n      Prim iota\n      Prim length ro\n"},
    {"/sys/id | [/sys/id] | 1 | [/sys/id, #1] | /math/arith/+",
     "Compose\n  Prim id ro\n  Construct\n    Prim id ro\n  Select 1 ro\n"
     "  Binary + ro\n    Prim id ro\n    Const ro\n"},
    // Not a pair primitive, or not a pair: the steps as written.
    {"[/sys/id,#2] | /sys/distl",
     "Compose\n  Construct\n    Prim id ro\n    Const ro\n  Prim distl\n"},
    {"[#1,#2,#3] | /math/arith/+",
     "Compose\n  Construct\n    Const ro\n    Const ro\n    Const ro\n  Prim + ro\n"},
    // Forms: read-only tests, selectors from either end.
    {"IF /math/logic/pair THEN 2r ELSE #0 END",
     "If ro\n  Prim pair ro\n  Select 2r ro\n  Const ro\n"},
    {"EACH /math/arith/* END", "Each\n  Prim * ro\n"},
    {"FILTER [/sys/id,#3] | /math/logic/< END",
     "Filter\n  Compose ro\n    Binary < ro\n      Prim id ro\n      Const ro\n"},
    {"WHILE 1 | /math/logic/null | /math/logic/~ DO [1 | /sys/tl, 2] END",
     "While\n  Compose ro\n    Select 1 ro\n    Prim null ro\n    Prim ~ ro\n"
     "  Construct\n    Compose ro\n      Select 1 ro\n      Prim tl ro\n    Select 2 ro\n"},
    {"INSERT /math/arith/+ END", "Insert\n  Prim + ro\n"},
    // A path no function node answers yet is left to the walker.
    {"/nowhere/f", "Path\n"},
    {"@x", "Walk\n"},
    {"#?", "Walk\n"},
};
}  // namespace

TEST(Lowering, ExpressionsAndTheirNodes) {
  for (const Case& c : Cases) EXPECT_EQ(Dump(c.Expr), c.Dump) << c.Expr;
}
