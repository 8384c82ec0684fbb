// Compiled definitions: dropped on every path that replaces a definition,
// the walker in charge when no block can be had, and values held once
// changed in place while shared ones are left alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "defs/files.h"
#include "defs/parser.h"
#include "defs/formprint.h"
#include "eval/apply.h"
#include "eval/compile.h"
#include "eval/nodes.h"
#include "interp/commands.h"
#include "interp/errors.h"
#include "syntax/printer.h"
#include "syntax/reader.h"
#include "support.h"

namespace {
Val Read(const std::string& text, bool expr, Node* dir = RootNode) {
  TextStream t(text, dir);
  Val v;
  if (expr) ParseExpr(t.S, v);
  else ReadObject(t.S, v);
  return v;
}

std::string Printed(const Val& v) {
  return CaptureStdout([&] { PrintObject(v); });
}

void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// The function named by a path written as text, bound to its node.
Node* FunctionAt(const std::string& path) {
  Val f = Read(path, true);
  BindPath(f, NodeFunc);
  Node* n = f.Tag == NODE ? f.NodePtr : nullptr;
  RepTag(f, BOTTOM);
  return n;
}

// Applies the named function to the object; returns the result as printed
// and what was printed on the way.
std::string ApplyNode(Node* n, const std::string& object, std::string* out = nullptr) {
  Val x = Read(object, false);
  Val f;
  f.Tag = NODE;
  f.NodePtr = CopyNPtr(n);
  std::string printed = CaptureStdout([&] { Apply(x, f); });
  if (out) *out = printed;
  std::string result = Printed(x);
  RepTag(x, BOTTOM);
  RepTag(f, BOTTOM);
  return result;
}

// n defined by the text of an expression.
void Define(Node* n, const char* text) {
  Val def = Read(text, true);
  SetDef(n, def);
  RepTag(def, BOTTOM);
}

// The compiled engine's result and lines for n on object, applied three
// times (the first application binds names, the later ones run the code
// made again), each as the walker's.
void ExpectAsWalked(Node* n, const std::string& object, const std::string& label) {
  WalkerOnly = true;
  std::string walkedOut;
  std::string walked = ApplyNode(n, object, &walkedOut);
  WalkerOnly = false;
  for (int i = 0; i < 3; i++) {
    std::string out;
    EXPECT_EQ(ApplyNode(n, object, &out), walked) << label << " on " << object;
    EXPECT_EQ(out, walkedOut) << label << " on " << object;
  }
}

// Each definition, as the function at path, on its object as the walker
// has it (ExpectAsWalked).
struct DefCase {
  const char *Def, *Object;
};
void ExpectDefsAsWalked(const char* path, std::initializer_list<DefCase> cases) {
  Node* n = FunctionAt(path);
  ASSERT_NE(n, nullptr);
  for (const DefCase& k : cases) {
    Define(n, k.Def);
    ExpectAsWalked(n, k.Object, k.Def);
  }
  SetDef(n, Val());
}

void Command(void (*run)(InStream&, int), const std::string& text, int edit) {
  TextStream t(text, CurrentDir);
  CaptureStdout([&] { run(t.S, edit); });
}

// The compiled engine on, whatever KEL_WALKER says for the rest.
class CompiledDefs : public testing::Test {
 protected:
  void SetUp() override {
    InitTestWorld();
    saved_ = WalkerOnly;
    WalkerOnly = false;
  }
  void TearDown() override { WalkerOnly = saved_; }

 private:
  bool saved_ = false;
};
}  // namespace

TEST_F(CompiledDefs, DroppedOnEveryPathThatReplacesTheDefinition) {
  char tmpl[] = "/tmp/kelcompXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  PathBuf cwdBuf;
  GetCwd(cwdBuf);
  std::string cwd = cwdBuf;
  Node* savedDir = CurrentDir;
  char savedEditor[sizeof EditorPath];
  snprintf(savedEditor, sizeof savedEditor, "%s", EditorPath);
  snprintf(EditorPath, sizeof EditorPath, "%s", "/bin/true");
  InitFile(dir.c_str());
  snprintf(EditorPath, sizeof EditorPath, "%s", "/bin/true");

  const std::string source = "DEF g AS [/sys/id,#1] | /math/arith/+;\n";
  Node* g = FunctionAt(dir + "/g");
  ASSERT_NE(g, nullptr);
  auto compiled = [&] {
    WriteFile(dir + "/g", source);
    EXPECT_EQ(ApplyNode(g, "1"), "2");
    EXPECT_EQ(ApplyNode(g, "2"), "3");
    return g->Compiled != nullptr;
  };
  struct Path {
    const char* Name;
    void (*Replace)();
  };
  const Path paths[] = {
      {"rm", [] { Command(EditRm, "g", 0); }},
      {"ed", [] { Command(EditRm, "g", 1); }},
      {"imports read again", [] { Command(EditRm, "%IMPORT", 1); }},
  };
  for (const Path& p : paths) {
    ASSERT_TRUE(compiled()) << p.Name;
    p.Replace();
    EXPECT_EQ(g->Compiled, nullptr) << p.Name;
  }
  // An import over a function of the same name replaces its definition too.
  ASSERT_TRUE(compiled());
  WriteFile(dir + "/%IMPORT", "FROM /math/arith IMPORT g;\n");
  CaptureStdout([&] { ReadImports(CurrentDir); });
  EXPECT_EQ(g->Type, NodeImport);
  EXPECT_EQ(g->Compiled, nullptr);

  CurrentDir = savedDir;
  snprintf(EditorPath, sizeof EditorPath, "%s", savedEditor);
  ForgetDirCache();
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  std::string rm = "rm -rf " + dir;
  ASSERT_EQ(system(rm.c_str()), 0);
}

TEST_F(CompiledDefs, WalkerRunsWhenNoBlockCanBeHad) {
  Node* h = FunctionAt("/ctest/h");
  ASSERT_NE(h, nullptr);
  Define(h, "EACH [/sys/id,#1] | /math/arith/+ END");
  struct Case {
    const char *Object, *Result;
  } cases[] = {{"<1,2,3>", "<2,3,4>"}, {"<1,a>", "?"}, {"5", "?"}};

  // The walker's own output for each case is the reference.
  WalkerOnly = true;
  std::string walked[3];
  for (int i = 0; i < 3; i++) EXPECT_EQ(ApplyNode(h, cases[i].Object, &walked[i]), cases[i].Result);
  WalkerOnly = false;

  CompiledBlockLimit = 0;
  for (int i = 0; i < 3; i++) {
    std::string out;
    EXPECT_EQ(ApplyNode(h, cases[i].Object, &out), cases[i].Result);
    EXPECT_EQ(out, walked[i]) << cases[i].Object;
    EXPECT_EQ(h->Compiled, nullptr);
  }
  CompiledBlockLimit = SIZE_MAX;
  for (int i = 0; i < 3; i++) {
    std::string out;
    EXPECT_EQ(ApplyNode(h, cases[i].Object, &out), cases[i].Result);
    EXPECT_EQ(out, walked[i]) << cases[i].Object;
    EXPECT_NE(h->Compiled, nullptr);
  }
  SetDef(h, Val());
}

TEST_F(CompiledDefs, ValuesHeldOnceChangeInPlaceSharedOnesStay) {
  // The construction's last element takes the argument itself, so EACH
  // finds its cells held once.
  Val f = Read("[/sys/length, EACH /math/arith/add1 END]", true);
  Val x = Read("<1,2,3>", false);
  ListCell* cells = x.List;
  ApplyExpr(x, f);
  EXPECT_EQ(Printed(x), "<3,<2,3,4>>");
  EXPECT_EQ(x.List->Next->Val.List, cells);
  RepTag(x, BOTTOM);

  x = Read("<1,2,3>", false);
  Val shared;
  CopyObject(shared, x);
  ApplyExpr(x, f);
  EXPECT_EQ(Printed(x), "<3,<2,3,4>>");
  EXPECT_EQ(Printed(shared), "<1,2,3>");
  EXPECT_NE(x.List->Next->Val.List, shared.List);
  RepTag(x, BOTTOM);
  RepTag(shared, BOTTOM);

  // EACH op END replaces each pair by its value in place.
  Val g = Read("EACH * END", true, ArithDir);
  x = Read("<<1,2>,<3,4>>", false);
  Val row;
  CopyObject(row, x.List->Val);
  cells = x.List;
  ApplyExpr(x, g);
  EXPECT_EQ(Printed(x), "<2,12>");
  EXPECT_EQ(x.List, cells);
  EXPECT_EQ(Printed(row), "<1,2>");
  RepTag(x, BOTTOM);
  RepTag(row, BOTTOM);
  RepTag(f, BOTTOM);
  RepTag(g, BOTTOM);
}

// mod and div by a constant are made a multiplication and a shift: each
// quotient and remainder is the division's, near every edge, and a value
// the multiplication does not take (a negative or a float) goes the
// primitive's way, as the walker goes.
TEST_F(CompiledDefs, DivisionByAConstantIsExact) {
  const int64_t divisors[] = {2, 3, 7, 10, 46337, 65536, (1 << 30) + 1, INT32_MAX};
  for (int64_t k : divisors) {
    const int64_t dividends[] = {0, 1, k - 1, k, k + 1, 2 * k - 1, 1234567, INT32_MAX - 1, INT32_MAX};
    for (const char* op : {"mod", "div"}) {
      std::string text = "[/sys/id,#" + std::to_string(k) + "] | /math/arith/" + op + " | /sys/id";
      Val f = Read(text, true);
      for (int64_t n : dividends) {
        if (n > INT32_MAX) continue;
        Val x = Read(std::to_string(n), false);
        ApplyExpr(x, f);
        int64_t want = std::string(op) == "mod" ? n % k : n / k;
        EXPECT_EQ(Printed(x), std::to_string(want)) << n << " " << op << " " << k;
        RepTag(x, BOTTOM);
      }
      for (const char* odd : {"-7", "2.5"}) {
        Val x = Read(odd, false);
        Val y = Read(odd, false);
        ApplyExpr(x, f);
        Apply(y, f);
        EXPECT_EQ(Printed(x), Printed(y)) << odd << " " << op << " " << k;
        RepTag(x, BOTTOM);
        RepTag(y, BOTTOM);
      }
      RepTag(f, BOTTOM);
    }
  }
}

// A read-only function's code copied into its caller's runs only while
// the function keeps the block it was copied from: a new definition, made
// after the caller's code, is the one applied, and the old one's memory is
// never read (the sanitizer build frees it).
TEST_F(CompiledDefs, CopiedInCodeFollowsANewDefinition) {
  Node* h = FunctionAt("/ctest/inh");
  Node* g = FunctionAt("/ctest/ing");
  ASSERT_NE(h, nullptr);
  ASSERT_NE(g, nullptr);
  // h reads nothing but its argument, so that code copied from an old h
  // would give a value rather than fail.
  Define(h, "[/sys/id,/sys/id] | /math/arith/+");
  Define(g, "IF [/sys/id,#0] | /math/logic/> THEN /ctest/inh ELSE #0 END | [/sys/id,#10] | /math/arith/*");
  for (int i = 0; i < 3; i++) EXPECT_EQ(ApplyNode(g, "4"), "80");
  ASSERT_NE(g->Compiled, nullptr);
  Define(h, "[/sys/id,/sys/id] | /math/arith/*");
  for (int i = 0; i < 3; i++) EXPECT_EQ(ApplyNode(g, "4"), "160");
  // Now a recursion: the copied code no longer runs; the call is made.
  Define(h, "IF [/sys/id,#9] | /math/logic/> THEN /sys/id ELSE [/sys/id,#3] | /math/arith/+ | /ctest/inh END");
  for (int i = 0; i < 3; i++) EXPECT_EQ(ApplyNode(g, "4"), "100");
  // Copied in on a construction that is never made up, its elements read
  // where they are: the new definition is applied all the same.
  Define(h, "[1, 2] | /math/arith/+");
  Define(g, "[/sys/id, #3] | /ctest/inh | [/sys/id, #10] | /math/arith/*");
  for (int i = 0; i < 3; i++) EXPECT_EQ(ApplyNode(g, "4"), "70");
  Define(h, "[1, 2] | /math/arith/*");
  for (int i = 0; i < 3; i++) EXPECT_EQ(ApplyNode(g, "4"), "120");
  SetDef(g, Val());
  SetDef(h, Val());
}

// A definition's calls of itself count as read-only while it is lowered:
// where it then is read-only the whole recursion is evaluated on borrowed
// values; where not, it is lowered again with its calls run in full. A
// borrowed recursion too deep for the stack hands over to the full run and
// is not tried again below. Each against the walker, applied several times
// (the first application binds names, the later ones run the code made
// again).
TEST_F(CompiledDefs, RecursionIsReadOnlyWhereItsBodyIs) {
  struct Case {
    const char *Name, *Def, *Object;
    bool ReadOnly;
  } cases[] = {
      {"rfib", "IF [/sys/id,#2] | /math/logic/< THEN /sys/id ELSE [[/sys/id,#1] | /math/arith/- | /ctest/rfib,"
               " [/sys/id,#2] | /math/arith/- | /ctest/rfib] | /math/arith/+ END", "15", true},
      {"rlook", "IF 1 | /math/logic/null THEN #f ELSIF [2, 1 | 2] | /math/logic/< THEN [1 | 1, 2] | /ctest/rlook"
                " ELSIF [2, 1 | 2] | /math/logic/> THEN [1 | 3, 2] | /ctest/rlook ELSE #t END",
       "<<<<>,1,<>>,5,<<>,7,<>>>,7>", true},
      // Fails below: the borrowed recursion gives up, the full run reports.
      {"rbad", "IF /math/logic/null THEN #0 ELSE [/sys/tl | /ctest/rbad, 1] | /math/arith/+ END", "<1,2,a,4>",
       true},
      // Too deep: made again with its calls of itself run in full.
      {"rlen", "IF /math/logic/null THEN #0 ELSE [/sys/tl | /ctest/rlen, #1] | /math/arith/+ END", "", false},
      {"rcopy", "IF /math/logic/null THEN #<> ELSE [1, /sys/tl | /ctest/rcopy] | /sys/apndl END", "<1,<2>,3>",
       false},
  };
  std::string deep = "<";
  for (int i = 0; i < 2500; i++) deep += i ? ",1" : "1";
  deep += ">";
  for (const Case& k : cases) {
    Node* n = FunctionAt(std::string("/ctest/") + k.Name);
    ASSERT_NE(n, nullptr);
    Define(n, k.Def);
    ExpectAsWalked(n, *k.Object ? k.Object : deep, k.Name);
    ASSERT_NE(n->Compiled, nullptr);
    EXPECT_EQ(IsReadOnly(n->Compiled->Root), k.ReadOnly) << k.Name;
    EXPECT_EQ(n->Compiled->Deep, !*k.Object) << k.Name;
    SetDef(n, Val());
  }
}

// A WHILE over a state held once runs as loop code: the state's elements in
// registers, an apndl one new cell, a tl a move. Where the code stops (a
// test that gives no boolean, an apndl onto no sequence, a state shared or
// of another length) the state reached goes on the general way, with the
// walker's reports. Each against the walker, applied several times.
TEST_F(CompiledDefs, LoopCodeMatchesTheWalker) {
  const char* insert =
      "[1, #<>, 2] | WHILE IF 3 | /math/logic/null THEN #f ELSE [3 | 1, 1] | /math/logic/< END"
      " DO [1, [3 | 1, 2] | /sys/apndl, 3 | /sys/tl] END";
  ExpectDefsAsWalked("/ctest/loop", {
      {insert, "<5,<1,2,7,9>>"},
      // The state holds one list twice, and its tail is shared with it.
      {"[1, 1, 2] | WHILE 2 | /math/logic/null | /math/logic/~"
       " DO [[2 | 1, 1] | /sys/apndl, 2 | /sys/tl, [3, #1] | /math/arith/+] END",
       "<<1,2,3>,0>"},
      // The test stops giving booleans part way: the report is the walker's.
      {"[id, #0] | WHILE IF [2, #3] | /math/logic/< THEN #t ELSE #x END DO [1, [2, #1] | /math/arith/+] END",
       "7"},
      // apndl meets a number part way.
      {"WHILE [2, #0] | /math/logic/> DO [[2, 1] | /sys/apndl, [2, #1] | /math/arith/-] END", "<<>,3>"},
      // A state shared with the rest of the value, and one of another length.
      {"[id, [1, #<>, 2] | WHILE 3 | /math/logic/null | /math/logic/~"
       " DO [1, [3 | 1, 2] | /sys/apndl, 3 | /sys/tl] END]", "<5,<1,2>>"},
      {"WHILE 1 | /math/logic/null | /math/logic/~ DO [1 | /sys/tl, [1 | 1, 2] | /math/arith/+] END", "<<1,2,3>,0,9>"},
      // Collatz steps: numbers only, an IF choosing the construction.
      {"[id, #0] | WHILE [1, #1] | /math/logic/> DO IF 1 | /math/logic/odd THEN [1 | [[id, #3] | /math/arith/*,"
       " #1] | /math/arith/+, [2, #1] | /math/arith/+] ELSE [1 | [id, #2] | /math/arith/div, [2, #1] | /math/arith/+]"
       " END END | 2", "27"},
  });
}

// A loop's commit where each element takes its value by an instruction of
// its own: an apndl onto the element or onto another value, a tail of the
// element held once or shared, a number written over a number, a value of
// another kind, a part of the element's own old value; and the commits that
// go the general way (two apndls, elements read by others). Each against
// the walker, applied several times.
TEST_F(CompiledDefs, LoopCommitsTakenByElementMatchTheWalker) {
  ExpectDefsAsWalked("/ctest/take", {
      // A new head in front of the tail of the element itself.
      {"WHILE [2, #3] | /math/logic/< DO [[[2, #10] | /math/arith/+, 1 | /sys/tl] | /sys/apndl,"
       " [2, #1] | /math/arith/+] END", "<<1,2,3,4>,0>"},
      // The same on a list that the state holds twice: every tail shared.
      {"[id, id, #0] | WHILE [3, #3] | /math/logic/< DO [[3, 1 | /sys/tl] | /sys/apndl,"
       " 2 | /sys/tl, [3, #1] | /math/arith/+] END", "<1,2,3,4,5>"},
      // A number becomes a sequence, and a sequence its length.
      {"[#0, id] | WHILE 1 | /math/logic/atom DO [[2 | 1, #<>] | /sys/apndl, 2 | /sys/length] END", "<7,8>"},
      {"[#7, #0] | WHILE [2, #4] | /math/logic/< DO [[[2, #1] | /math/arith/+, #<>] | /sys/apndl,"
       " [2, #1] | /math/arith/+] END", "0"},
      // An element becomes a part of itself.
      {"[id, #0] | WHILE 1 | /math/logic/atom | /math/logic/~ DO [1 | 1, [2, #1] | /math/arith/+] END",
       "<<<<5>,6>>,7>"},
      // apndl of the element onto itself.
      {"[#<>, #0] | WHILE [2, #3] | /math/logic/< DO [[1, 1] | /sys/apndl, [2, #1] | /math/arith/+] END", "0"},
      // apndl onto a value that is no sequence part way: the state as it
      // was before the step goes on the general way.
      {"[#<>, #0, id] | WHILE [2, #4] | /math/logic/< DO [[2, 3 | 1] | /sys/apndl,"
       " [2, #1] | /math/arith/+, 3 | /sys/tl] END", "<<>,<9>,5,<>>"},
      // Two apndls, and elements read by others: the general commit.
      {"[#<>, #<>, #0] | WHILE [3, #3] | /math/logic/< DO [[3, 1] | /sys/apndl, [[3, #2] | /math/arith/*, 2]"
       " | /sys/apndl, [3, #1] | /math/arith/+] END", "0"},
      {"[id, #<>, #0] | WHILE [3, #3] | /math/logic/< DO [2, 1, [3, #1] | /math/arith/+] END", "<1,2>"},
      // A tail of an element whose head was picked on every way there (the
      // merge of two runs, held once and held twice); one picked on one way
      // only, and one not picked, whose tail of nothing reports.
      {"[1, 2, #<>] | WHILE [1 | /math/logic/null | /math/logic/~, 2 | /math/logic/null | /math/logic/~]"
       " | /math/logic/all DO IF [1 | 1, 2 | 1] | /math/logic/<= THEN [1 | /sys/tl, 2, [1 | 1, 3] | /sys/apndl]"
       " ELSE [1, 2 | /sys/tl, [2 | 1, 3] | /sys/apndl] END END", "<<1,4,6>,<2,3,9>>"},
      {"[/sys/id, /sys/id, #<>] | WHILE 2 | /math/logic/null | /math/logic/~"
       " DO [1, 2 | /sys/tl, [2 | 1, 3] | /sys/apndl] END", "<1,2,3>"},
      {"[/sys/id, #0] | WHILE [2, #3] | /math/logic/< DO IF [2, #1] | /math/logic/= THEN [1 | /sys/tl, [2, #1] | /math/arith/+]"
       " ELSE [[1 | 1, 1 | /sys/tl] | /sys/apndl, [2, #1] | /math/arith/+] END END", "<5,6>"},
      {"[/sys/id, #0] | WHILE [2, #3] | /math/logic/< DO [1 | /sys/tl, [2, #1] | /math/arith/+] END", "<5,6>"},
      // A first element moved onto another element (the cell itself where
      // held once): a list whose later cells another element holds too, and
      // one moved onto its own tail.
      {"[/sys/id, #<>, /sys/tl | /sys/tl] | WHILE 1 | /math/logic/null | /math/logic/~"
       " DO [1 | /sys/tl, [1 | 1, 2] | /sys/apndl, 3] END", "<1,2,3,4,5>"},
      {"[/sys/id, /sys/tl] | WHILE 1 | /math/logic/null | /math/logic/~"
       " DO [1 | /sys/tl, [1 | 1, 2] | /sys/apndl] END", "<1,<2>,3>"},
      // Not a move: the element's second element put, and an element of
      // another element's.
      {"[/sys/id, #<>] | WHILE [1 | 1, #0] | /math/logic/>"
       " DO [1 | /sys/tl, [1 | 2, 2] | /sys/apndl] END", "<3,2,1,0,9>"},
      {"[/sys/id, #<>, /sys/id] | WHILE 1 | /math/logic/null | /math/logic/~"
       " DO [1 | /sys/tl, [3 | 1, 2] | /sys/apndl, 3] END", "<1,2,3>"},
      // A test that the element is not empty goes on only where it has a
      // head; one that it is empty, only where it has none.
      {"[/sys/id, #0] | WHILE 1 | /math/logic/null | /math/logic/~ DO [1 | /sys/tl, [2, #1] | /math/arith/+] END",
       "<5,6,7>"},
      {"[/sys/id, #0] | WHILE 1 | /math/logic/null DO [1 | /sys/tl, [2, #1] | /math/arith/+] END", "<>"},
  });
}

// A pipe's EACH and FILTER steps as one run of code for each element, the
// pair made up for it from trans, distl or distr read by its halves: from
// each source, with an INSERT end or the sequence rebuilt, the pair kept
// whole or its tail; and where a step would report part way (the steps then
// run as written). In a WHILE's body, the code made once the first step has
// bound the names. Each against the walker, applied several times.
TEST_F(CompiledDefs, PipeCodeMatchesTheWalker) {
  const char* sieve =
      "[1 | /sys/tl, 1 | 1] | /sys/distr | FILTER /math/arith/mod | [#0, id] | /math/logic/< END | EACH 1 END";
  ExpectDefsAsWalked("/ctest/pipe", {
      {"[/sys/tl, 1] | /sys/distr | FILTER /math/logic/< END | EACH 1 END", "<5,3,8,1,9,5>"},
      {sieve, "<<3,4,5,6,7,8,9,10,11,12>>"},
      {sieve, "<<0,1,2>>"},
      {"[/sys/tl, 1] | /sys/distr | FILTER /math/logic/< END | EACH 1 END", "<3,1,<2>,5>"},
      {"[1, 2] | /sys/distl | FILTER [2, #3] | /math/arith/- END | EACH 2 END", "<0,<4,5,6>>"},
      {"/sys/trans | EACH /math/arith/* END | FILTER /math/logic/odd END | INSERT /math/arith/+ END",
       "<<1,2,3,5>,<3,4,5,7>>"},
      {"/sys/trans | EACH [2, 1] | /math/arith/- END | FILTER [id, #1] | /math/logic/> END | INSERT /math/arith/+ END",
       "<<1,2,3,5>,<3,1,9,8>>"},
      {"[id, #7] | /sys/distr | FILTER 2 | /math/logic/odd END | EACH id END", "<1,2,3>"},
      {"[#0, id] | /sys/distl | EACH /sys/tl END | EACH 1 END", "<<1>,<2,3>>"},
      {"[#0, id] | /sys/distl | FILTER 2 | /math/logic/null | /math/logic/~ END | EACH /sys/tl END", "<<1>,<>,<2,3>>"},
      {"EACH [id, #3] | /math/arith/* END | FILTER [id, #10] | /math/logic/> END | INSERT /math/arith/+ END",
       "<1,2,3,4,5>"},
      {"[/sys/iota | /sys/tl, #<>] | WHILE 1 | /math/logic/null | /math/logic/~ DO [[1 | /sys/tl, 1 | 1]"
       " | /sys/distr | FILTER /math/arith/mod | [#0, id] | /math/logic/< END | EACH 1 END,"
       " [1 | 1, 2] | /sys/apndl] END | 2", "30"},
      // A length end counts what is left; a step that reports, or a test
      // that is no boolean, part way, as the walker has it.
      {"[1, 2] | /sys/distl | FILTER [2, #3] | /math/logic/< END | /sys/length", "<0,<1,5,2,7>>"},
      {"/sys/trans | FILTER /math/logic/< END | /sys/length", "<<1,5,4>,<2,3,6>>"},
      {"EACH /sys/tl END | /sys/length", "<<1,2>,<3>>"},
      {"EACH /sys/tl END | /sys/length", "<<1,2>,3>"},
      {"FILTER /math/logic/odd END | /sys/length", "<1,<2>,3>"},
      {"FILTER /sys/id END | /sys/length", "<t,f,3>"},
      // sum, all and any ends: an integer sum that goes past 32 bits, a
      // float one, none of a sequence, a value each would report on, and
      // nothing left.
      {"/sys/trans | EACH /math/logic/<= END | /math/logic/all", "<<1,2,3>,<2,2,4>>"},
      {"/sys/trans | EACH /math/logic/<= END | /math/logic/all", "<<1,5>,<2,3>>"},
      {"EACH [id, #2000000000] | /math/arith/+ END | /math/arith/sum", "<1,2>"},
      {"EACH [id, #0.5] | /math/arith/* END | /math/arith/sum", "<1,2,3>"},
      {"EACH /sys/length END | /math/arith/sum", "<<1,2>,<3>,<>>"},
      {"EACH /sys/tl END | /math/arith/sum", "<<1,2>,<3,4>>"},
      {"EACH id END | /math/logic/any", "<f,3>"},
      {"FILTER /math/logic/odd END | /math/logic/all", "<2,4>"},
      {"FILTER /math/logic/odd END | /math/logic/any", "<2,4>"},
  });
}

// Code is tidied once made: a value picked from a construction made up on
// the stack is read where it was computed, a computation had already on
// the way is not made again, an IF's value is computed where it goes, and a
// negation or a test goes into the comparison before it. Each against the
// walker on values that fit and values that make it report, applied
// several times.
TEST_F(CompiledDefs, TidiedCodeMatchesTheWalker) {
  Node* eq = FunctionAt("/ctest/teq");
  Node* n = FunctionAt("/ctest/tidy");
  ASSERT_NE(eq, nullptr);
  ASSERT_NE(n, nullptr);
  Define(eq, "[/math/logic/<=, /math/logic/>=] | /math/logic/all");
  struct Case {
    const char* Def;
    const char* Objects[3];
  } cases[] = {
      // IFs within IFs: each branch's value computed where the IF's goes.
      {"IF [1, #0] | /math/logic/> THEN IF [2, #0] | /math/logic/> THEN [1, 2] | /math/arith/+ ELSE 1 END"
       " ELSE 2 END | [/sys/id, #1] | /math/arith/+",
       {"<3,4>", "<3,-4>", "<-3,x>"}},
      // The same picks in the test and the branches.
      {"IF [1, 2 | 1] | /math/logic/< THEN [1, 2 | 1] | /math/arith/- ELSE [2 | 1, 1] | /math/arith/- END",
       {"<3,<5,6>>", "<9,<5>>", "<3,<>>"}},
      // Negations and tests joined with null and the comparisons, a
      // constant operand first.
      {"[1 | /math/logic/null | /math/logic/~, 2 | /math/logic/null | /math/logic/~] | /math/logic/all",
       {"<<1>,<2>>", "<<1>,<>>", "<<1>,5>"}},
      {"IF [#3, /sys/id] | /math/logic/< THEN #a ELSIF [#3, /sys/id] | /math/logic/= THEN #b ELSE #c END",
       {"4", "3", "x"}},
      {"IF [/sys/id, #3] | /math/logic/<= | /math/logic/~ THEN #big ELSE #small END", {"4", "3", "<>"}},
      // Copied-in code on constructions made up on the stack, all of whose
      // elements are read where they are.
      {"IF [1, 2] | /ctest/teq THEN #same ELSIF [[1, 2] | /math/arith/-, 3] | /ctest/teq THEN #diag ELSE #free END",
       {"<4,4,0>", "<5,2,3>", "<5,t,3>"}},
      // A test that is #f on one branch: what the other computed is had
      // past it, and only there.
      {"IF IF 1 | /math/logic/null THEN #f ELSE [1 | 1, 2] | /math/logic/< END THEN [2, 1 | 1] | /math/arith/-"
       " ELSE [1 | 1, 2] | /math/logic/< END",
       {"<<3>,5>", "<<>,5>", "<<7>,5>"}},
      {"IF IF [2, #0] | /math/logic/> THEN [2 | /math/arith/-, 1 | 1] | /math/logic/< ELSE #f END"
       " THEN [2 | /math/arith/-, 1 | 1] | /math/logic/< | [/sys/id, 1 | 1] ELSE [2 | /math/arith/-, 1] END",
       {"<<3>,2>", "<<3>,-2>", "<<3>,0>"}},
      {"IF IF [1, #0] | /math/logic/> THEN #t ELSE [2, 1] | /math/logic/< END"
       " THEN [2, 1] | /math/logic/< ELSE #x END",
       {"<5,9>", "<-1,3>", "<-5,-9>"}},
      // An element's element picked where the element itself is at hand,
      // and where it was picked on one way there only; a pick of another
      // element's element.
      {"IF [1 | 1, #0] | /math/logic/> THEN [1 | 2, 1, 1 | 1] ELSE #0 END", {"<<3,4>,1>", "<<-3,4>,1>", "<<3>,1>"}},
      {"[IF [2, #0] | /math/logic/> THEN IF 1 | /math/logic/null THEN #a ELSE #b END ELSE #c END, 1 | 2]",
       {"<<3,4>,1>", "<<5,6>,-1>", "<<7>,-1>"}},
      {"[1, 2 | 1, 1 | 1] | [/sys/id, 2]", {"<<5>,<6>>", "<<5>,<>>", "<<5>,7>"}},
      // An IF or a WHILE testing two null tests at once, all or any, each
      // negated or not; an operand that is no sequence, first or second.
      {"IF [1 | /math/logic/null, 2 | /math/logic/null | /math/logic/~] | /math/logic/any THEN #a ELSE #b END",
       {"<<>,<>>", "<<1>,<>>", "<<1>,5>"}},
      {"IF [1 | /math/logic/null | /math/logic/~, 2 | /math/logic/null] | /math/logic/all THEN #a ELSE #b END",
       {"<<1>,<>>", "<<1>,<2>>", "<5,<>>"}},
      {"IF [1 | /math/logic/null, 2 | /math/logic/null] | /math/logic/all THEN #a ELSE #b END",
       {"<<>,<>>", "<<>,<2>>", "<<3>,<>>"}},
      {"WHILE [1 | /math/logic/null, 2 | /math/logic/null] | /math/logic/any | /math/logic/~"
       " DO [1 | /sys/tl, 2 | /sys/tl] END",
       {"<<1,2>,<3>>", "<<1>,<3,4>>", "<<1,2>,7>"}},
      // all and any over elements that are not all booleans.
      {"[/sys/id, [/sys/id, #1] | /math/logic/=] | /math/logic/any", {"1", "#f", "2"}},
      {"[[1, 2] | /math/logic/<, 3] | /math/logic/all", {"<1,2,t>", "<2,1,t>", "<1,2,3>"}},
  };
  for (const Case& k : cases) {
    Define(n, k.Def);
    for (const char* object : k.Objects) ExpectAsWalked(n, object, k.Def);
  }
  SetDef(n, Val());
  SetDef(eq, Val());
}

// A construction some of whose elements call (a read-only first step, then
// the rest run in full) has build code: the values are had at once, the
// calls then run in element order on their arguments. An IF chain choosing
// such a construction runs as one code. Where a call comes out bottom, the
// whole does, with the walker's EXIT> lines from the construction up
// through the IFs that chose it; where a value cannot be had, the walker's
// report. Each against the walker, applied several times.
TEST_F(CompiledDefs, ConstructionsWithCallsMatchTheWalker) {
  struct Def {
    const char *Name, *Text;
  } defs[] = {
      {"cins", "IF 1 | /math/logic/null THEN [#<>, 2, #<>] ELSIF [2, 1 | 2] | /math/logic/< THEN"
               " [[1 | 1, 2] | /ctest/cins, 1 | 2, 1 | 3] ELSIF [1 | 2, 2] | /math/logic/< THEN"
               " [1 | 1, 1 | 2, [1 | 3, 2] | /ctest/cins] ELSE 1 END"},
      {"ccp", "IF /math/logic/null THEN #<> ELSE [/sys/tl | /ctest/ccp, 1] END"},
      {"cmid", "[1, [2, 3] | /math/arith/+ | /ctest/cdbl, [1, 3] | /sys/apndl, 2 | /ctest/cdbl]"},
      {"cdbl", "[/sys/id, /sys/id] | /math/arith/+ | [/sys/id, #1] | /math/arith/-"},
  };
  for (const Def& d : defs) {
    Node* n = FunctionAt(std::string("/ctest/") + d.Name);
    ASSERT_NE(n, nullptr);
    Define(n, d.Text);
  }
  struct Case {
    const char *Name, *Object;
  } cases[] = {
      {"cins", "<<<<>,5,<>>,8,<<>,9,<>>>,7>"},
      {"cins", "<<<<>,5,<>>,8,<<>,9,<>>>,10>"},
      {"cins", "<<<<>,5,<>>,8,<<>,9,<>>>,8>"},
      // A key deep down that cannot be compared: the call below reports.
      {"cins", "<<<<>,5,<>>,8,<<>,x,<>>>,10>"},
      {"cins", "<<>,x>"},
      {"ccp", "<1,2,3>"},
      {"ccp", "<1,<2>,3>"},
      {"ccp", "7"},
      {"cmid", "<2,3,<4>>"},
      {"cmid", "<2,a,<4>>"},
      {"cmid", "<2,3,4>"},
  };
  for (const Case& k : cases) {
    ExpectAsWalked(FunctionAt(std::string("/ctest/") + k.Name), k.Object, k.Name);
  }
  for (const Def& d : defs) SetDef(FunctionAt(std::string("/ctest/") + d.Name), Val());
}

// A construction with calls on its first application, its names still to
// be bound: an element found read-only only later is still run as the call
// its code made it, and a name past a call that fails is left unbound, as
// the walker leaves it (an EXIT> line prints it so). The compiled engine
// runs first here, so that the walker has bound nothing for it.
TEST_F(CompiledDefs, CallsOnAFirstApplicationMatchTheWalker) {
  struct Case {
    const char *Name, *Def, *Helper, *Object;
  } cases[] = {
      {"cfirst", "IF /math/logic/null THEN #<f,t> ELSE [1 | #<0.5, t> | /ctest/clen, /sys/tl | /ctest/cfirst] | 2 END",
       "/sys/length", "<3,1,7>"},
      {"cuse", "[1 | /ctest/cbad, 2 | /math/arith/sub1]", "[/sys/id, #x] | /sys/apndr | /math/arith/sum", "<1,2>"},
  };
  const char* helpers[] = {"clen", "cbad"};
  int16_t depth = PrintDepth;
  PrintDepth = 3;
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
    const Case& k = cases[c];
    Node* n = FunctionAt(std::string("/ctest/") + k.Name);
    Node* h = FunctionAt(std::string("/ctest/") + helpers[c]);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(h, nullptr);
    auto define = [&] {
      for (auto [node, text] : {std::pair{n, k.Def}, std::pair{h, k.Helper}}) {
        Define(node, text);
      }
    };
    define();
    std::string firstOut;
    std::string first = ApplyNode(n, k.Object, &firstOut);
    define();
    WalkerOnly = true;
    std::string walkedOut;
    std::string walked = ApplyNode(n, k.Object, &walkedOut);
    WalkerOnly = false;
    EXPECT_EQ(first, walked) << k.Name;
    EXPECT_EQ(firstOut, walkedOut) << k.Name;
    SetDef(n, Val());
    SetDef(h, Val());
  }
  PrintDepth = depth;
}
