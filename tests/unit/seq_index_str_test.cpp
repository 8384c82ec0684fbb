// The sequence, index, association and string primitives of /sys, called
// through their nodes on objects read from text.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "interp/errors.h"
#include "prims/index.h"
#include "prims/seq.h"
#include "prims/strprims.h"
#include "storage/ceiling.h"
#include "storage/strings.h"
#include "syntax/printer.h"
#include "syntax/reader.h"
#include "support.h"
#include "tree/node.h"

namespace {
// The node of a /sys primitive, building the tree and registering the
// libraries when another test has not done so (or has built a new tree).
Node* Sys(const char* name) {
  InitTestWorld();
  StrCell* s = MakeString(name);
  Node* n = FindChild(SysDir, s);
  if (!n) {
    InitSeq();
    InitAssoc();
    InitIndex();
    InitStringPrims();
    n = FindChild(SysDir, s);
  }
  DelSPtr(s);
  return n;
}

Val Read(const std::string& text) {
  Sys("id");
  ErrorFlag = 0;
  TextStream t(text + "\n", RootNode);
  Val v;
  EXPECT_TRUE(ReadObject(t.S, v)) << text;
  return v;
}

std::string Print(const Val& v) {
  return CaptureStdout([&] { PrintObject(v); });
}

std::string Text(StrCell* s) { return StrText(s); }

// Counts the free list and string cells, with enough of both on the free
// lists that no page is made before the next count.
struct FreeCells {
  int64_t Cells, Strs;
  FreeCells() {
    Sys("id");
    ListCell* l = nullptr;
    NewCells(&l, 2000);
    DelLPtr(l);
    DelSPtr(MakeString(std::string(2000, 'x').c_str()));
    Cells = FreeListCount();
    Strs = StrFreeListCount();
  }
  // Every cell taken since has come back, once.
  bool AllBack() const { return FreeListCount() == Cells && StrFreeListCount() == Strs; }
};

// Applies the primitive to arg in place; returns what it printed.
std::string Call(const char* prim, Val& arg) {
  Node* n = Sys(prim);
  EXPECT_TRUE(IsBuiltin(n)) << prim;
  CurrentFn = n;
  return CaptureStdout([&] { HandlerOf(n->Def.Code).Prim(arg, n->Def.Code.Param); });
}

// One application: the argument as text, then either the printed result
// (msg null) or the message of the report, after which the result is ?.
struct Case {
  const char* prim;
  const char* arg;
  const char* result;
  const char* msg;
};

void Check(const Case& c) {
  FreeCells free;
  Val arg = Read(c.arg);
  std::string before = Print(arg);
  std::string out = Call(c.prim, arg);
  std::string where = std::string(c.prim) + " of " + c.arg;
  if (c.msg) {
    // The report shows the argument as it was given: nothing changed first.
    EXPECT_EQ(out, "\n/sys/" + std::string(c.prim) + ": " + c.msg + "\n" + before + "\n") << where;
    EXPECT_EQ(arg.Tag, BOTTOM) << where;
  } else {
    EXPECT_EQ(out, "") << where;
    EXPECT_EQ(Print(arg), c.result) << where;
  }
  EXPECT_EQ(ErrorFlag, 0) << where;
  RepTag(arg, BOTTOM);
  EXPECT_TRUE(free.AllBack()) << where;
}

const char* NotSeq = "not a sequence";
const char* SeqObj = "must be <sequence object>";
const char* ObjSeq = "must be <object sequence>";
const char* Empty = "empty sequence";

const Case SeqCases[] = {
    {"apndl", "<1 <2 3>>", "<1,2,3>", nullptr},
    {"apndl", "<<1> <>>", "<<1>>", nullptr},
    {"apndl", "<1 2>", nullptr, ObjSeq},
    {"apndl", "<<> 1 2>", nullptr, ObjSeq},
    {"apndr", "<<1 2> 3>", "<1,2,3>", nullptr},
    {"apndr", "<<> <>>", "<<>>", nullptr},
    {"apndr", "<<1> <2 3>>", "<1,<2,3>>", nullptr},
    {"apndr", "<1 2>", nullptr, SeqObj},
    {"cat", "<>", "<>", nullptr},
    {"cat", "<<> <1> <> <2 3>>", "<1,2,3>", nullptr},
    {"cat", "<<1 2>>", "<1,2>", nullptr},
    {"cat", "<<> <>>", "<>", nullptr},
    {"cat", "<<1> 2>", nullptr, "elements not sequences"},
    {"cat", "5", nullptr, NotSeq},
    {"distl", "<0 <1 2>>", "<<0,1>,<0,2>>", nullptr},
    {"distl", "<<a b> <1 2>>", "<<<a,b>,1>,<<a,b>,2>>", nullptr},
    {"distl", "<0 <>>", "<>", nullptr},
    {"distl", "<<1> 0>", nullptr, ObjSeq},
    {"distr", "<<1 2> 0>", "<<1,0>,<2,0>>", nullptr},
    {"distr", "<<1 2> <a>>", "<<1,<a>>,<2,<a>>>", nullptr},
    {"distr", "<<> 0>", "<>", nullptr},
    {"distr", "<0 <1>>", nullptr, SeqObj},
    {"id", "<1 <2>>", "<1,<2>>", nullptr},
    {"id", "?", "?", nullptr},
    {"iota", "0", "<>", nullptr},
    {"iota", "3", "<1,2,3>", nullptr},
    {"iota", "-1", nullptr, "negative"},
    {"iota", "2.5", nullptr, "not an integer"},
    {"iota", "1e10", nullptr, "too big"},
    {"iota", "t", nullptr, "not an integer"},
    {"iota", "T", nullptr, "not an integer"},
    {"length", "<>", "0", nullptr},
    {"length", "<<1 2> 3>", "2", nullptr},
    {"length", "abc", nullptr, NotSeq},
    {"reverse", "<1 <2 3>>", "<<2,3>,1>", nullptr},
    {"reverse", "<1 2 3 4>", "<4,3,2,1>", nullptr},
    {"reverse", "<>", "<>", nullptr},
    {"reverse", "5", nullptr, NotSeq},
    {"tl", "<1>", "<>", nullptr},
    {"tl", "<1 2 3>", "<2,3>", nullptr},
    {"tl", "<>", nullptr, Empty},
    {"tl", "a", nullptr, NotSeq},
    {"tlr", "<1 2 3>", "<1,2>", nullptr},
    {"tlr", "<1>", "<>", nullptr},
    {"tlr", "<>", nullptr, Empty},
    {"tlr", "5", nullptr, NotSeq},
    {"trans", "<<1 2> <3 4> <5 6>>", "<<1,3,5>,<2,4,6>>", nullptr},
    {"trans", "<<1 2 3>>", "<<1>,<2>,<3>>", nullptr},
    {"trans", "<<1>>", "<<1>>", nullptr},
    {"trans", "<<> <>>", "<>", nullptr},
    {"trans", "<<1 2> <3>>", nullptr, "argument not rectangular."},
    {"trans", "<>", nullptr, "argument is empty sequence."},
    {"trans", "<1 2>", nullptr, "argument subelements must be sequences."},
    {"trans", "<<1> <2 3> 4>", nullptr, "argument not rectangular."},
    {"trans", "<<1> 4 <2 3>>", nullptr, "argument subelements must be sequences."},
    {"trans", "5", nullptr, "argument not a sequence."},
};

const char* SeqNum = "not <sequence number>";
const char* Short = "sequence too short";

const Case IndexCases[] = {
    {"pick", "<<a b c> 2>", "b", nullptr},
    {"pick", "<<a b c> 1>", "a", nullptr},
    {"pick", "<<a <b c>> 2>", "<b,c>", nullptr},
    {"pick", "<<a b c> 0>", nullptr, "non-positive index"},
    {"pick", "<<a b c> 4>", nullptr, "index out of bounds"},
    {"pick", "<<a b c> -1>", nullptr, "negative index"},
    {"pick", "<<a b c> 1.5>", nullptr, "index not integral"},
    {"pick", "<<a b c> 1e10>", nullptr, "index too big"},
    {"pick", "<<> 1>", nullptr, Empty},
    {"pick", "<<> 0>", nullptr, "non-positive index"},
    {"pick", "<1 <a b>>", nullptr, SeqNum},
    {"pick", "<<a b> x>", nullptr, SeqNum},
    {"pick", "<<a b> 1 2>", nullptr, SeqNum},
    {"dropl", "<<a b c> 0>", "<a,b,c>", nullptr},
    {"dropl", "<<a b c> 2>", "<c>", nullptr},
    {"dropl", "<<a b c> 3>", "<>", nullptr},
    {"dropl", "<<a b c> 4>", nullptr, Short},
    {"dropl", "<<a b c> -2>", nullptr, "negative index"},
    {"dropr", "<<a b c> 1>", "<a,b>", nullptr},
    {"dropr", "<<a b c> 0>", "<a,b,c>", nullptr},
    {"dropr", "<<a b c> 3>", "<>", nullptr},
    {"dropr", "<<a b c> 4>", nullptr, Short},
    {"takel", "<<a b c> 2>", "<a,b>", nullptr},
    {"takel", "<<a <b> c> 3>", "<a,<b>,c>", nullptr},
    {"takel", "<<a b c> 0>", "<>", nullptr},
    {"takel", "<<> 0>", "<>", nullptr},
    {"takel", "<<a b c> 4>", nullptr, Short},
    {"takel", "<a 2>", nullptr, SeqNum},
    {"taker", "<<a b c> 2>", "<b,c>", nullptr},
    {"taker", "<<a b c> 3>", "<a,b,c>", nullptr},
    {"taker", "<<a b c> 0>", "<>", nullptr},
    {"taker", "<<a b c> 4>", nullptr, Short},
    {"taker", "<<a b c> 0.5>", nullptr, "index not integral"},
    {"repeat", "<x 3>", "<x,x,x>", nullptr},
    {"repeat", "<x 0>", "<>", nullptr},
    {"repeat", "<<1 2> 2>", "<<1,2>,<1,2>>", nullptr},
    {"repeat", "<x -1>", nullptr, "negative repetition"},
    {"repeat", "<x 2.5>", nullptr, "repetition value not integer"},
    {"repeat", "<x 1e10>", nullptr, "repetition value too big"},
    {"repeat", "<x y>", nullptr, "not <object number>"},
    {"repeat", "<x>", nullptr, "not <object number>"},
    {"assoc", "<<<a 1> <b 2>> b>", "<b,2>", nullptr},
    {"assoc", "<<<a 1>> c>", "f", nullptr},
    {"assoc", "<<> c>", "f", nullptr},
    {"assoc", "<<<1 x> <1 y>> 1>", "<1,x>", nullptr},
    {"assoc", "<<<<k> x>> <k>>", "<<k>,x>", nullptr},
    {"assoc", "<<a> a>", nullptr, "element not sequence"},
    {"assoc", "<<<b 1> a> c>", nullptr, "element not sequence"},
    {"assoc", "<<<a 1> b> a>", "<a,1>", nullptr},
    {"assoc", "<<<> <a 1>> a>", "<a,1>", nullptr},
    {"assoc", "<a <b>>", nullptr, SeqObj},
};

const Case StringCases[] = {
    {"explode", "abc", "<a,b,c>", nullptr},
    {"explode", "\"\"", "<>", nullptr},
    {"explode", "'a b'", "<a,\" \",b>", nullptr},
    {"explode", "5", nullptr, "not a string"},
    {"explode", "<a>", nullptr, "not a string"},
    {"implode", "<ab c>", "abc", nullptr},
    {"implode", "<>", "\"\"", nullptr},
    {"implode", "<\"\" \"\">", "\"\"", nullptr},
    {"implode", "<abcdefghij klmnopqrstuvwxyz ABCDE>", "abcdefghijklmnopqrstuvwxyzABCDE", nullptr},
    {"implode", "<a 1>", nullptr, "non-string in sequence"},
    {"implode", "<a <b>>", nullptr, "non-string in sequence"},
    {"implode", "abc", nullptr, NotSeq},
    {"patom", "abc", "abc", nullptr},
    {"patom", "<1 2>", nullptr, "not atomic"},
    {"patom", "?", "?", nullptr},
};

// Other holders of parts of an argument: copies taken with their references.
struct Held {
  std::vector<Val> Vals;
  void Hold(const Val& v) {
    Vals.emplace_back();
    CopyObject(Vals.back(), v);
  }
  void Release() {
    for (Val& v : Vals) RepTag(v, BOTTOM);
  }
};
}  // namespace

TEST(SeqPrims, Table) {
  for (const Case& c : SeqCases) Check(c);
}

TEST(IndexPrims, Table) {
  for (const Case& c : IndexCases) Check(c);
}

TEST(StringPrims, Table) {
  for (const Case& c : StringCases) Check(c);
}

// Every successful case again, first with the whole argument held by another
// holder, then with each of its element sequences held: the result is the
// same and no holder sees a change.
TEST(SharingIsNeverVisible, AllPrimitives) {
  using Table = std::span<const Case>;
  for (Table table : {Table(SeqCases), Table(IndexCases), Table(StringCases)}) {
    for (const Case& c : table) {
      if (c.msg) continue;
      for (int wholeArg = 0; wholeArg < 2; wholeArg++) {
        FreeCells free;
        Val arg = Read(c.arg);
        Held held;
        if (wholeArg) held.Hold(arg);
        else if (arg.Tag == LIST)
          for (ListCell* e = arg.List; e; e = e->Next) held.Hold(e->Val);
        std::vector<std::string> before;
        for (Val& v : held.Vals) before.push_back(Print(v));
        Call(c.prim, arg);
        std::string where = std::string(c.prim) + " of " + c.arg + (wholeArg ? " (held)" : " (rows held)");
        EXPECT_EQ(Print(arg), c.result) << where;
        for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(Print(held.Vals[i]), before[i]) << where;
        RepTag(arg, BOTTOM);
        held.Release();
        EXPECT_TRUE(free.AllBack()) << where;
      }
    }
  }
}

namespace {
// <r, r>: a sequence whose two rows are one list r, also held by the caller.
Val TwoRowsOf(const Val& row) {
  Val v;
  v.Tag = LIST;
  v.List = MakeList(row, 2);
  return v;
}
}  // namespace

TEST(SharingIsNeverVisible, RowsThatAreOneList) {
  struct {
    const char* prim;
    const char* result;
  } cases[] = {
      {"trans", "<<1,1>,<2,2>,<3,3>>"},
      {"cat", "<1,2,3,1,2,3>"},
      {"distl", "<<<1,2,3>,1>,<<1,2,3>,2>,<<1,2,3>,3>>"},
      {"distr", "<<1,<1,2,3>>,<2,<1,2,3>>,<3,<1,2,3>>>"},
      {"apndl", "<<1,2,3>,1,2,3>"},
      {"apndr", "<1,2,3,<1,2,3>>"},
  };
  for (auto& c : cases) {
    Val row = Read("<1 2 3>");
    Val arg = TwoRowsOf(row);
    Call(c.prim, arg);
    EXPECT_EQ(Print(arg), c.result) << c.prim;
    EXPECT_EQ(Print(row), "<1,2,3>") << c.prim;
    RepTag(arg, BOTTOM);
    RepTag(row, BOTTOM);
  }
}

// The change in the number of free cells over one application of a private
// argument: cells are relinked or shared, and only the cells named are
// taken (negative) or given back (positive).
TEST(SeqPrims, CellsTakenAndFreed) {
  struct {
    const char* prim;
    const char* arg;
    int freed;
  } cases[] = {
      {"reverse", "<1 2 3 4 5>", 0},
      {"id", "<1 2 3>", 0},
      {"tl", "<1 2 3>", 1},
      {"tlr", "<1 2 3>", 1},
      {"length", "<1 2 3>", 3},
      {"iota", "4", -4},
      {"apndl", "<0 <1 2 3>>", 1},
      {"apndr", "<<1 2 3> 4>", 1},
      {"cat", "<<1 2> <> <3> <4 5>>", 4},
      {"distl", "<0 <1 2 3>>", 2 - 6},
      {"distr", "<<1 2 3> 0>", 1 - 3},
      {"trans", "<<1 2> <3 4> <5 6>>", 3 - 2},
      {"dropl", "<<1 2 3> 1>", 3},
      {"taker", "<<1 2 3> 2>", 3},
      {"takel", "<<1 2 3> 2>", 5 - 2},
      {"dropr", "<<1 2 3> 1>", 5 - 2},
      {"repeat", "<<1 2> 3>", 2 - 3},
      {"pick", "<<1 2 3> 2>", 2 + 3},
      {"explode", "abcd", -4},
      {"implode", "<ab cd>", 2},
  };
  ListCell* warm = nullptr;
  NewCells(&warm, 1000);
  DelLPtr(warm);
  for (auto& c : cases) {
    Val arg = Read(c.arg);
    int64_t free = FreeListCount();
    Call(c.prim, arg);
    EXPECT_EQ(FreeListCount() - free, c.freed) << c.prim << " of " << c.arg;
    RepTag(arg, BOTTOM);
  }
}

TEST(SeqPrims, SharedTailsAndCells) {
  // tl, dropl and taker hand back the very tail of the sequence.
  struct {
    const char* prim;
    const char* arg;
    bool pair;  // the sequence is the first of a pair
    int skip;   // cells of the sequence before the tail
  } cases[] = {{"tl", "<1 2 3>", false, 1}, {"dropl", "<<1 2 3> 2>", true, 2}, {"taker", "<<1 2 3> 2>", true, 1}};
  for (auto& c : cases) {
    Val arg = Read(c.arg);
    ListCell* tail = c.pair ? arg.List->Val.List : arg.List;
    for (int i = 0; i < c.skip; i++) tail = tail->Next;
    Call(c.prim, arg);
    EXPECT_EQ(arg.List, tail) << c.prim;
    RepTag(arg, BOTTOM);
  }
  // distr's pairs all end in the one cell that holds y.
  Val arg = Read("<<1 2 3> <y>>");
  Call("distr", arg);
  ListCell* y = arg.List->Val.List->Next;
  EXPECT_EQ(y->Refs, 3);
  for (ListCell* p = arg.List; p; p = p->Next) EXPECT_EQ(p->Val.List->Next, y);
  RepTag(arg, BOTTOM);
}

TEST(SeqPrims, FloatCountsServeAsIntegers) {
  struct {
    const char* prim;
    const char* arg;  // its last number is replaced by the float
    double x;
    const char* result;
  } cases[] = {
      {"iota", "0", 3.0, "<1,2,3>"},
      {"iota", "0", 3.000000001, "<1,2,3>"},
      {"pick", "<<a b c> 0>", 2.0, "b"},
      {"takel", "<<a b c> 0>", 2.0, "<a,b>"},
      {"repeat", "<x 0>", 2.0, "<x,x>"},
  };
  for (auto& c : cases) {
    Val arg = Read(c.arg);
    if (arg.Tag == LIST) MakeFloat(arg.List->Next->Val, c.x);
    else MakeFloat(arg, c.x);
    EXPECT_EQ(Call(c.prim, arg), "") << c.prim;
    EXPECT_EQ(Print(arg), c.result) << c.prim;
    RepTag(arg, BOTTOM);
  }
  Val f;
  MakeFloat(f, 2.999999999);
  EXPECT_EQ(Call("iota", f), "\n/sys/iota: not an integer\n3\n");
}

TEST(IndexPrims, HugeCountOnAShortSequenceTakesNoCells) {
  for (const char* prim : {"takel", "dropr", "dropl", "taker"}) {
    Val arg = Read("<<a b c> 2000000000>");
    int64_t pages = ListPagesMade();
    int64_t free = FreeListCount();
    std::string out = Call(prim, arg);
    EXPECT_EQ(out, "\n/sys/" + std::string(prim) + ": sequence too short\n<<a,b,c>,2000000000>\n");
    EXPECT_EQ(ListPagesMade(), pages) << prim;
    EXPECT_EQ(FreeListCount() - free, 5) << prim;  // only the argument's cells come back
    EXPECT_EQ(ErrorFlag, 0);
  }
}

TEST(IndexPrims, AssocComparesKeysTolerantly) {
  Val arg = Read("<<<1 x> <1 y>> 1>");
  MakeFloat(arg.List->Val.List->Next->Val.List->Val, 1.0);  // <<1 x> <1.0 y>>
  MakeFloat(arg.List->Next->Val, 1.0);
  Call("assoc", arg);
  EXPECT_EQ(Print(arg), "<1,x>");
  RepTag(arg, BOTTOM);
}

TEST(StringPrims, PatomText) {
  struct {
    const char* arg;
    const char* text;
  } cases[] = {
      {"t", "t"},         {"f", "f"},           {"42", "42"},      {"-7", "-7"},
      {"70000", "70000"}, {"2147483647", "2147483647"},       {"2.5", "2.5"},
      {"0.1", "0.1"},     {"1e10", "1e+10"},    {"0.00001", "1e-05"},
      {"2147483648", "2.14748e+09"},            {"123456.7", "123457"},
  };
  for (auto& c : cases) {
    Val arg = Read(c.arg);
    EXPECT_EQ(Call("patom", arg), "") << c.arg;
    ASSERT_EQ(arg.Tag, STRING) << c.arg;
    EXPECT_EQ(Text(arg.String), c.text) << c.arg;
    RepTag(arg, BOTTOM);
  }
  Val least;
  MakeInt(least, -2147483647 - 1);
  Call("patom", least);
  EXPECT_EQ(Text(least.String), "-2147483648");
  RepTag(least, BOTTOM);
  Val s = Read("abc");
  StrCell* before = s.String;
  Call("patom", s);
  EXPECT_EQ(s.String, before);  // a string is its own result
  RepTag(s, BOTTOM);
}

TEST(StringPrims, ExplodeSharesTheOneCharacterStrings) {
  Sys("explode");
  uint16_t refs = StrRefs(CharStrings['a']);
  Val a = Read("banana");
  Val b = Read("abc");
  Call("explode", a);
  Call("explode", b);
  EXPECT_EQ(StrRefs(CharStrings['a']), refs + 4);
  EXPECT_EQ(a.List->Next->Val.String, CharStrings['a']);
  EXPECT_EQ(b.List->Val.String, CharStrings['a']);
  RepTag(a, BOTTOM);
  RepTag(b, BOTTOM);
  EXPECT_EQ(StrRefs(CharStrings['a']), refs);
}

TEST(StringPrims, ImplodeOfExplodeGivesEveryByteBack) {
  // Every byte 1 to 255, in a string long enough to span many cells, and a
  // UTF-8 text.
  std::string all;
  for (int c = 1; c < 256; c++) all += char(c);
  for (const std::string& text : {all, std::string("gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xff\x80")}) {
    Sys("explode");
    Val v;
    v.Tag = STRING;
    v.String = MakeString(text.c_str());
    Call("explode", v);
    ASSERT_EQ(v.Tag, LIST);
    ASSERT_EQ(ListLength(v.List), int32_t(text.size()));
    int i = 0;
    for (ListCell* c = v.List; c; c = c->Next, i++)
      EXPECT_EQ(c->Val.String, CharStrings[static_cast<unsigned char>(text[i])]) << i;
    Call("implode", v);
    ASSERT_EQ(v.Tag, STRING);
    EXPECT_EQ(Text(v.String), text);
    RepTag(v, BOTTOM);
  }
}

// With no list cell to be had, each primitive leaves a valid object: the
// argument as it was, or the empty sequence where the result was begun.
// takel and dropr keep a private sequence's own cells and need none, so
// they are given a sequence held elsewhere too.
TEST(SeqPrims, OutOfCellsLeavesAValidObject) {
  struct {
    const char* prim;
    const char* arg;
    bool held;
    bool ran;  // the result needed no cell
    const char* left;
  } cases[] = {
      {"iota", "5", false, false, "<>"},
      {"takel", "<<a b c> 2>", true, false, "<>"},
      {"dropr", "<<a b c> 1>", true, false, "<>"},
      {"takel", "<<a b c> 2>", false, true, "<a,b>"},
      {"dropr", "<<a b c> 1>", false, true, "<a,b>"},
      {"repeat", "<x 3>", false, false, "<>"},
      {"trans", "<<1 2> <3 4>>", false, false, "<>"},
      {"explode", "abc", false, false, "abc"},
      {"distl", "<0 <1 2>>", false, false, "<0,<1,2>>"},
      {"distr", "<<1 2> 0>", false, false, "<<1,2>,0>"},
  };
  for (auto& c : cases) {
    Val arg = Read(c.arg);
    Held held;
    if (c.held) held.Hold(arg);
    Sys(c.prim);
    ListCell* all = nullptr;
    NewCells(&all, int32_t(FreeListCount()));
    SetPoolCeiling(PoolBytesUsed());
    std::string out = Call(c.prim, arg);
    SetPoolCeiling(-1);
    EXPECT_EQ(out, c.ran ? "" : "NO MORE LIST CELLS LEFT\n") << c.prim;
    EXPECT_EQ(ErrorFlag, c.ran ? 0 : ErrListCells) << c.prim;
    ErrorFlag = 0;
    EXPECT_EQ(Print(arg), c.left) << c.prim;
    RepTag(arg, BOTTOM);
    held.Release();
    DelLPtr(all);
  }
}

// reverse needs copies of a shared tail and cannot have them: the argument
// stays as it was, its tail still shared.
TEST(SeqPrims, ReverseOutOfCellsKeepsItsArgument) {
  Val arg = Read("<1 2 3 4>");
  ListCell* tail = CopyLPtr(arg.List->Next->Next);
  ListCell* all = nullptr;
  NewCells(&all, int32_t(FreeListCount()));
  SetPoolCeiling(PoolBytesUsed());
  std::string out = Call("reverse", arg);
  SetPoolCeiling(-1);
  EXPECT_EQ(out, "NO MORE LIST CELLS LEFT\n");
  ErrorFlag = 0;
  EXPECT_EQ(Print(arg), "<1,2,3,4>");
  EXPECT_EQ(arg.List->Next->Next, tail);
  EXPECT_EQ(tail->Refs, 2);
  RepTag(arg, BOTTOM);
  DelLPtr(tail);
  DelLPtr(all);
}

// Rows and sequences private up to a point and shared from there on: the
// private cells are relinked into the result, the shared ones copied, and
// the other holder's list stays as it was.
TEST(SeqPrims, SharedFromTheMiddle) {
  struct {
    const char* prim;
    const char* arg;
    int row;   // the element whose list is shared (-1: the argument itself)
    int from;  // the cell of that list from which it is shared
    const char* result;
    int reused;  // cells of the argument found again in the result
  } cases[] = {
      {"trans", "<<1 2 3> <4 5 6>>", 1, 1, "<<1,4>,<2,5>,<3,6>>", 4},
      {"trans", "<<1 2 3> <4 5 6>>", 0, 0, "<<1,4>,<2,5>,<3,6>>", 3},
      {"trans", "<<1 2> <3 4> <5 6>>", -1, 1, "<<1,3,5>,<2,4,6>>", 2},
      {"distr", "<<1 2 3 4> y>", 0, 2, "<<1,y>,<2,y>,<3,y>,<4,y>>", 2 + 4},  // y's cell in each pair
      {"distl", "<x <1 2 3 4>>", 1, 3, "<<x,1>,<x,2>,<x,3>,<x,4>>", 3},
      {"reverse", "<1 2 3 4>", -1, 2, "<4,3,2,1>", 2},
      {"takel", "<<1 2 3 4> 3>", 0, 1, "<1,2,3>", 1},
      {"dropr", "<<1 2 3 4> 1>", 0, 2, "<1,2,3>", 2},
  };
  for (auto& c : cases) {
    FreeCells free;
    Val arg = Read(c.arg);
    ListCell* list = c.row < 0 ? arg.List : arg.List->Val.List;
    if (c.row == 1) list = arg.List->Next->Val.List;
    for (int i = 0; i < c.from; i++) list = list->Next;
    Val held;
    held.Tag = LIST;
    held.List = CopyLPtr(list);
    std::string before = Print(held);
    std::set<ListCell*> cells;
    for (ListCell* o = arg.List; o; o = o->Next) {
      cells.insert(o);
      if (o->Val.Tag == LIST)
        for (ListCell* e = o->Val.List; e; e = e->Next) cells.insert(e);
    }
    Call(c.prim, arg);
    std::string where = std::string(c.prim) + " of " + c.arg;
    EXPECT_EQ(Print(arg), c.result) << where;
    EXPECT_EQ(Print(held), before) << where;
    int reused = 0;
    for (ListCell* o = arg.List; o; o = o->Next) {
      reused += int(cells.count(o));
      if (o->Val.Tag == LIST)
        for (ListCell* e = o->Val.List; e; e = e->Next) reused += int(cells.count(e));
    }
    EXPECT_EQ(reused, c.reused) << where;
    RepTag(arg, BOTTOM);
    RepTag(held, BOTTOM);
    EXPECT_TRUE(free.AllBack()) << where;
  }
}

TEST(SeqPrims, IotaFillsItsCellsInOrder) {
  for (int32_t n : {0, 1, 2, 300, 1000000}) {
    Sys("iota");
    int64_t inUse = ListCellsInUse();
    Val arg;
    MakeInt(arg, n);
    EXPECT_EQ(Call("iota", arg), "");
    ASSERT_EQ(arg.Tag, LIST);
    int32_t i = 0;
    for (ListCell* c = arg.List; c; c = c->Next) {
      ASSERT_EQ(c->Val.Tag, INT);
      ASSERT_EQ(c->Val.Int, ++i);
      ASSERT_EQ(c->Refs, 1);
    }
    EXPECT_EQ(i, n);
    RepTag(arg, BOTTOM);
    EXPECT_EQ(ListCellsInUse(), inUse) << n;
  }
}

TEST(SeqPrims, IotaPastTheCeilingTakesNothing) {
  Sys("iota");
  ErrorFlag = 0;
  // Room for three more pages: 1000 cells fit, 2000 do not.
  ListCell* all = nullptr;
  NewCells(&all, FreeListCount());
  SetPoolCeiling(PoolBytesUsed() + 3 * ListPageCells * int64_t(sizeof(ListCell)));
  Val fits;
  MakeInt(fits, 3 * ListPageCells);
  EXPECT_EQ(Call("iota", fits), "");
  EXPECT_EQ(ListLength(fits.List), 3 * ListPageCells);
  RepTag(fits, BOTTOM);
  int64_t freeBefore = FreeListCount();
  Val big;
  MakeInt(big, 3 * ListPageCells + 1);
  EXPECT_EQ(Call("iota", big), "NO MORE LIST CELLS LEFT\n");
  EXPECT_EQ(ErrorFlag, ErrListCells);
  EXPECT_EQ(Print(big), "<>");
  EXPECT_EQ(FreeListCount(), freeBefore);
  SetPoolCeiling(-1);
  ErrorFlag = 0;
  DelLPtr(all);
}

TEST(StringPrims, LongStringsComeApartAndTogether) {
  // implode of many one-character strings and of long pieces; explode of a
  // string over many cells.
  std::string text;
  for (int i = 0; i < 5000; i++) text += char('a' + i % 26);
  Sys("explode");
  int64_t cells = ListCellsInUse(), strs = StrCellsInUse();
  Val v;
  v.Tag = STRING;
  v.String = MakeString(text.c_str());
  Call("explode", v);
  ASSERT_EQ(ListLength(v.List), 5000);
  Call("implode", v);
  EXPECT_EQ(Text(v.String), text);
  RepTag(v, BOTTOM);
  Val pieces = Read("<abcdefghijklmnopqrstuvwxyz0123456789 \"\" x abcdefghij abcdefghijkl>");
  Call("implode", pieces);
  EXPECT_EQ(Text(pieces.String), "abcdefghijklmnopqrstuvwxyz0123456789xabcdefghijabcdefghijkl");
  RepTag(pieces, BOTTOM);
  EXPECT_EQ(ListCellsInUse(), cells);
  EXPECT_EQ(StrCellsInUse(), strs);
}

TEST(StringPrims, ExplodePastTheCountLimitSharesOneSpare) {
  Sys("explode");
  uint16_t refs = StrRefs(CharStrings['z']);
  int64_t inUse = StrCellsInUse();
  std::string text(70000, 'z');
  Val v;
  v.Tag = STRING;
  v.String = MakeString(text.c_str());
  Call("explode", v);
  ASSERT_EQ(v.Tag, LIST);
  // The table's string to its limit, then one spare for the rest.
  EXPECT_EQ(StrRefs(CharStrings['z']), 65535);
  EXPECT_EQ(StrCellsInUse(), inUse + 1);
  std::set<StrCell*> distinct;
  for (ListCell* c = v.List; c; c = c->Next) distinct.insert(c->Val.String);
  EXPECT_EQ(distinct.size(), 2u);
  Call("implode", v);
  EXPECT_EQ(Text(v.String), text);
  RepTag(v, BOTTOM);
  EXPECT_EQ(StrRefs(CharStrings['z']), refs);
  EXPECT_EQ(StrCellsInUse(), inUse);
}

// With too few string cells, implode and patom leave their argument as it
// was, and what implode had begun goes back.
TEST(StringPrims, OutOfStringCellsKeepsTheArgument) {
  struct {
    const char* prim;
    void (*handler)(Val&, int16_t);
    const char* arg;
    int free;  // string cells left to be had
    const char* left;
  } cases[] = {
      {"implode", PrimImplode, "<ab cdefghijklm>", 1, "<ab,cdefghijklm>"},
      {"implode", PrimImplode, "<ab cd>", 0, "<ab,cd>"},
      {"patom", PrimPatom, "12345", 0, "12345"},
      {"patom", PrimPatom, "t", 0, "t"},
  };
  for (auto& c : cases) {
    Val arg = Read(c.arg);
    std::vector<StrCell*> held;
    while (StrFreeListCount() > c.free) held.push_back(NewStrCell());
    int64_t inUse = StrCellsInUse();
    SetPoolCeiling(PoolBytesUsed());
    // Called directly: finding a primitive by name would need a string cell.
    std::string out = CaptureStdout([&] { c.handler(arg, 0); });
    SetPoolCeiling(-1);
    EXPECT_EQ(out, "NO MORE STRING CELLS LEFT\n") << c.prim;
    EXPECT_EQ(ErrorFlag, ErrStrCells) << c.prim;
    ErrorFlag = 0;
    EXPECT_EQ(StrCellsInUse(), inUse) << c.prim;
    for (StrCell* h : held) DelSPtr(h);
    EXPECT_EQ(Print(arg), c.left) << c.prim;
    RepTag(arg, BOTTOM);
  }
}
