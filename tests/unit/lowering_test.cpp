// Lowering: which nodes an expression becomes. Spellings of one program
// land on the same nodes; a binary primitive after a construction of two is
// one binary node whatever its operands are; read-only parts are marked
// with the shape they take as operands, and "code" where such a part is
// evaluated by borrowed code of its own (or a construction by build code).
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
     "Compose ro via\n  Binary < ro binary\n    Prim id ro arg\n    Const ro const\n"},
    {"[#2,/sys/id] | /math/logic/>",
     "Compose ro via\n  Binary > ro binary\n    Const ro const\n    Prim id ro arg\n"},
    {"[/sys/length,#1] | /math/arith/+",
     "Compose ro via\n  Binary + ro peek\n    Prim length ro prim\n    Const ro const\n"},
    // Computed operands: still one binary node, run in full where needed.
    {"[/sys/tl | /sys/length, /sys/iota | /sys/length] | /math/arith/-",
     "Compose\n  Binary -\n    Compose ro peek code\n      Prim tl ro prim\n      Prim length ro prim\n"
     "    Compose\n      Prim iota\n      Prim length ro prim\n"},
    {"/sys/id | [/sys/id] | 1 | [/sys/id, #1] | /math/arith/+",
     "Compose ro peek code\n  Prim id ro arg\n  Construct stack\n    Prim id ro arg\n  Select 1 ro select\n"
     "  Binary + ro binary\n    Prim id ro arg\n    Const ro const\n"},
    // Not a pair primitive, or not a pair: the steps as written.
    {"[/sys/id,#2] | /sys/distl",
     "Compose\n  Construct code\n    Prim id ro arg\n    Const ro const\n  Prim distl\n"},
    {"[#1,#2,#3] | /math/arith/+",
     "Compose ro peek code\n  Construct stack\n    Const ro const\n    Const ro const\n    Const ro const\n  Prim + ro peek\n"},
    // One construction of read-only elements before the last step is made
    // up on the stack; one at the end, a second one, or one with a part
    // that is not read-only, is built.
    {"[/sys/id,/sys/id] | /sys/tl | [/sys/id] | /sys/length",
     "Compose\n  Construct code\n    Prim id ro arg\n    Prim id ro arg\n  Prim tl ro prim\n"
     "  Construct code\n    Prim id ro arg\n  Prim length ro prim\n"},
    {"/sys/tl | [/sys/id,/sys/iota]", "Compose\n  Prim tl ro prim\n  Construct\n    Prim id ro arg\n    Prim iota\n"},
    {"[/sys/id,/sys/iota] | /sys/length", "Compose\n  Construct\n    Prim id ro arg\n    Prim iota\n  Prim length ro prim\n"},
    // Forms: read-only tests, selectors from either end.
    {"IF /math/logic/pair THEN 2r ELSE #0 END",
     "If ro peek code\n  Prim pair ro prim\n  Select 2r ro peek\n  Const ro const\n"},
    {"EACH /math/arith/* END", "Each\n  Prim * ro peek code\n"},
    {"FILTER [/sys/id,#3] | /math/logic/< END",
     "Filter\n  Compose ro via\n    Binary < ro binary\n      Prim id ro arg\n      Const ro const\n"},
    {"WHILE 1 | /math/logic/null | /math/logic/~ DO [1 | /sys/tl, 2] END",
     "While code\n  Compose ro peek code\n    Select 1 ro select\n    Prim null ro prim\n    Prim ~ ro prim\n"
     "  Construct code\n    Compose ro peek code\n      Select 1 ro select\n      Prim tl ro prim\n    Select 2 ro select\n"},
    {"INSERT /math/arith/+ END", "Insert\n  Prim + ro peek code\n"},
    // A path of selectors is a direct operand; apndl builds its one cell.
    {"[3 | 1, 1] | /math/logic/<",
     "Compose ro via\n  Binary < ro binary\n    Compose ro path\n      Select 3 ro select\n"
     "      Select 1 ro select\n    Select 1 ro select\n"},
    {"[1, 2] | /sys/apndl", "Compose\n  Binary apndl\n    Select 1 ro select\n    Select 2 ro select\n"},
    // A first operand that picks elements the second's tl's drop takes them
    // (the elements picked after the tl's, or from the right, it does not).
    {"[[1, 2] | /sys/reverse, /sys/tl | /sys/tl] | /sys/apndl",
     "Compose\n  Binary apndl takes\n    Compose\n      Construct code\n        Select 1 ro select\n"
     "        Select 2 ro select\n      Prim reverse\n    Compose ro peek code\n      Prim tl ro prim\n"
     "      Prim tl ro prim\n"},
    {"[1 | /sys/reverse, /sys/tl] | /sys/apndl",
     "Compose\n  Binary apndl takes\n    Compose\n      Select 1 ro select\n      Prim reverse\n"
     "    Prim tl ro prim\n"},
    {"[[1, 2] | /sys/reverse, /sys/tl] | /sys/apndl",
     "Compose\n  Binary apndl\n    Compose\n      Construct code\n        Select 1 ro select\n"
     "        Select 2 ro select\n      Prim reverse\n    Prim tl ro prim\n"},
    {"[1r | /sys/reverse, /sys/tl] | /sys/apndl",
     "Compose\n  Binary apndl\n    Compose\n      Select 1r ro peek\n      Prim reverse\n"
     "    Prim tl ro prim\n"},
    // A construction that is its argument's element with one element
    // replaced by a call, on the argument with that element in its place,
    // is a slot (not where an element or the call's argument picks another).
    {"[[1 | 1, 2] | /sys/reverse, 1 | 2, 1 | 3]",
     "Construct slot code\n  Compose\n    Construct code\n      Compose ro path\n"
     "        Select 1 ro select\n        Select 1 ro select\n      Select 2 ro select\n    Prim reverse\n"
     "  Compose ro path\n    Select 1 ro select\n    Select 2 ro select\n  Compose ro path\n"
     "    Select 1 ro select\n    Select 3 ro select\n"},
    {"[1 | 1, 1 | 2, [1 | 3, 2] | /sys/reverse]",
     "Construct slot code\n  Compose ro path\n    Select 1 ro select\n    Select 1 ro select\n"
     "  Compose ro path\n    Select 1 ro select\n    Select 2 ro select\n  Compose\n    Construct code\n"
     "      Compose ro path\n        Select 1 ro select\n        Select 3 ro select\n"
     "      Select 2 ro select\n    Prim reverse\n"},
    {"[[1 | 1, 2] | /sys/reverse, 1 | 3, 1 | 2]",
     "Construct code\n  Compose\n    Construct code\n      Compose ro path\n        Select 1 ro select\n"
     "        Select 1 ro select\n      Select 2 ro select\n    Prim reverse\n  Compose ro path\n"
     "    Select 1 ro select\n    Select 3 ro select\n  Compose ro path\n    Select 1 ro select\n"
     "    Select 2 ro select\n"},
    {"[[1 | 2, 2] | /sys/reverse, 1 | 2, 1 | 3]",
     "Construct code\n  Compose\n    Construct code\n      Compose ro path\n        Select 1 ro select\n"
     "        Select 2 ro select\n      Select 2 ro select\n    Prim reverse\n  Compose ro path\n"
     "    Select 1 ro select\n    Select 2 ro select\n  Compose ro path\n    Select 1 ro select\n"
     "    Select 3 ro select\n"},
    // Pipes: a source, EACH and FILTER steps, an INSERT end or a rebuilt list.
    // trans of rows that trim the argument takes their construction in.
    {"[/sys/tlr, /sys/tl | /sys/tl] | /sys/trans | EACH /math/arith/- END",
     "Compose\n  Pipe\n    Construct\n      Prim tlr\n      Compose ro peek code\n        Prim tl ro prim\n"
     "        Prim tl ro prim\n    Prim trans\n    Each\n      Prim - ro peek code\n"},
    {"[/sys/id, /sys/tl] | /sys/trans | EACH /math/arith/- END",
     "Compose\n  Construct code\n    Prim id ro arg\n    Prim tl ro prim\n  Pipe\n    Prim trans\n    Each\n"
     "      Prim - ro peek code\n"},
    {"/sys/trans | EACH /math/arith/* END | INSERT /math/arith/+ END",
     "Compose\n  Pipe\n    Prim trans\n    Each\n      Prim * ro peek code\n    Insert\n      Prim + ro peek code\n"},
    {"/sys/id | EACH /sys/length END | EACH [/sys/id,#1] | /math/arith/+ END | INSERT /math/arith/max END",
     "Compose\n  Prim id ro arg\n  Pipe code\n    Each\n      Prim length ro prim\n    Each\n"
     "      Compose ro via\n        Binary + ro binary\n          Prim id ro arg\n          Const ro const\n"
     "    Insert\n      Prim max ro peek code\n"},
    {"[1, /sys/tl] | /sys/distl | FILTER [2, 1] | /math/logic/< END | EACH 2 END",
     "Compose\n  Construct code\n    Select 1 ro select\n    Prim tl ro prim\n  Pipe code\n    Prim distl\n"
     "    Filter\n      Compose ro via\n        Binary < ro binary\n          Select 2 ro select\n"
     "          Select 1 ro select\n    Each\n      Select 2 ro select\n"},
    // A length end: the elements left are counted, not rebuilt.
    {"/sys/distl | FILTER /math/logic/< END | /sys/length",
     "Compose\n  Pipe\n    Prim distl\n    Filter\n      Prim < ro peek code\n    Prim length ro prim\n"},
    {"EACH /sys/tl END | /sys/length", "Compose\n  Pipe\n    Each\n      Prim tl ro prim\n    Prim length ro prim\n"},
    // sum, all and any ends take what is left a value at a time.
    {"/sys/trans | EACH /math/logic/<= END | /math/logic/all",
     "Compose\n  Pipe\n    Prim trans\n    Each\n      Prim <= ro peek code\n    Prim all ro prim\n"},
    {"EACH /sys/length END | /math/arith/sum",
     "Compose\n  Pipe\n    Each\n      Prim length ro prim\n    Prim sum ro prim\n"},
    // Build code: constructions of read-only elements, and an IF choosing
    // between such; not where a branch builds otherwise.
    {"IF /math/logic/null THEN [#1, /sys/id] ELSE [/sys/tl, 1] END",
     "If code\n  Prim null ro prim\n  Construct code\n    Const ro const\n    Prim id ro arg\n"
     "  Construct code\n    Prim tl ro prim\n    Select 1 ro select\n"},
    {"IF /math/logic/null THEN [#1, /sys/id] ELSE /sys/tl END",
     "If\n  Prim null ro prim\n  Construct code\n    Const ro const\n    Prim id ro arg\n  Prim tl ro prim\n"},
    // Loop code only where every construction of the body has as many
    // elements.
    {"WHILE 1 | /math/logic/null | /math/logic/~ DO IF 2 | /math/logic/null THEN [1, 1] ELSE [2] END END",
     "While\n  Compose ro peek code\n    Select 1 ro select\n    Prim null ro prim\n    Prim ~ ro prim\n"
     "  If code\n    Compose ro peek code\n      Select 2 ro select\n      Prim null ro prim\n"
     "    Construct code\n      Select 1 ro select\n      Select 1 ro select\n    Construct code\n"
     "      Select 2 ro select\n"},
    // Without a source or an end, EACH and FILTER stay as they are.
    {"EACH /sys/length END | FILTER /math/logic/odd END",
     "Compose\n  Each\n    Prim length ro prim\n  Filter\n    Prim odd ro prim\n"},
    // A path no function node answers yet is left to the walker.
    {"/nowhere/f", "Path\n"},
    {"@x", "Walk\n"},
    {"#?", "Walk\n"},
};
}  // namespace

TEST(Lowering, ExpressionsAndTheirNodes) {
  for (const Case& c : Cases) EXPECT_EQ(Dump(c.Expr), c.Dump) << c.Expr;
}
