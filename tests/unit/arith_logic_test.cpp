// The arithmetic and logic libraries, called through the nodes their tables
// register, on objects read from text or built by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "interp/errors.h"
#include "interp/stack.h"
#include "prims/arith.h"
#include "prims/logic.h"
#include "storage/strings.h"
#include "syntax/printer.h"
#include "syntax/reader.h"
#include "support.h"
#include "tree/node.h"

namespace {
void EnsureLibraries() { InitTestWorld(); }

Node* Prim(Node* const& dir, const char* name) {
  EnsureLibraries();
  StrCell* s = MakeString(name);
  Node* n = FindChild(dir, s);
  DelSPtr(s);
  return n;
}

Val Read(const std::string& text) {
  EnsureLibraries();
  TextStream t(text, RootNode);
  Val v;
  EXPECT_TRUE(ReadObject(t.S, v)) << text;
  return v;
}

// The reader keeps -2147483648 as a float (its magnitude is over the bound of
// ToInteger); the integer is built by hand.
Val Int(int32_t n) {
  Val v;
  MakeInt(v, n);
  return v;
}
const int32_t IntMin = INT32_MIN;

Val Float(double x) {
  Val v;
  MakeFloat(v, x);
  return v;
}

// A pair of two values, which it takes over.
Val PairOf(Val a, Val b) {
  Val v;
  v.Tag = LIST;
  v.List = nullptr;
  NewCells(&v.List, 2);
  v.List->Val = a;
  v.List->Next->Val = b;
  return v;
}

std::string Show(const Val& v) { return CaptureStdout([&] { PrintObject(v); }); }

// Applies the primitive name of dir to v; the result printed, and in report
// what the primitive printed.
std::string Call(Node* const& dir, const char* name, Val v, std::string* report = nullptr) {
  Node* n = Prim(dir, name);
  EXPECT_TRUE(n && IsBuiltin(n)) << name;
  if (!n) return "";
  ErrorFlag = 0;
  CurrentFn = n;
  std::string out = CaptureStdout([&] { HandlerOf(n->Def.Code).Prim(v, n->Def.Code.Param); });
  if (report) *report = out;
  else EXPECT_EQ(out, "") << name;
  std::string r = Show(v);
  RepTag(v, BOTTOM);
  return r;
}
std::string A(const char* name, const std::string& obj) { return Call(ArithDir, name, Read(obj)); }
std::string L(const char* name, const std::string& obj) { return Call(LogicDir, name, Read(obj)); }
std::string L(const char* name, Val v) { return Call(LogicDir, name, v); }

// The result's tag and value, for checks where the printed form hides the kind.
Val Result(Node* const& dir, const char* name, Val v) {
  Node* n = Prim(dir, name);
  ErrorFlag = 0;
  CurrentFn = n;
  CaptureStdout([&] { HandlerOf(n->Def.Code).Prim(v, n->Def.Code.Param); });
  return v;
}

std::string Report(Node* const& dir, const char* name, const std::string& obj) {
  std::string out;
  EXPECT_EQ(Call(dir, name, Read(obj), &out), "?");
  return out;
}

void ExpectFloat(Val v, double x) {
  EXPECT_EQ(v.Tag, FLOAT);
  if (v.Tag == FLOAT) {
    EXPECT_EQ(v.Float, x);
  }
  RepTag(v, BOTTOM);
}
void ExpectInt(Val v, int32_t n) {
  EXPECT_EQ(v.Tag, INT);
  if (v.Tag == INT) {
    EXPECT_EQ(v.Int, n);
  }
  RepTag(v, BOTTOM);
}
}  // namespace

TEST(Arith, TableOrderAndParameters) {
  const char* names[] = {"ln", "exp", "sqrt", "sin", "cos", "tan", "arcsin", "arccos",
                         "arctan", "minus", "add1", "sub1", "+", "-", "*", "%",
                         "mod", "div", "min", "max", "power", "sum"};
  for (const char* name : names) EXPECT_TRUE(IsBuiltin(Prim(ArithDir, name))) << name;
  EXPECT_EQ(Prim(ArithDir, "sum")->Def.Code.Param, -1);
  EXPECT_EQ(Prim(ArithDir, "sub1")->Def.Code.Param, -1);
  EXPECT_EQ(Prim(ArithDir, "power")->Def.Code.Param, 8);
  // Children are pushed at the front: the last row registered comes first.
  EXPECT_EQ(StrText(ArithDir->Children->Name), "sum");
  EXPECT_EQ(StrText(LogicDir->Children->Name), "<=");
}

TEST(Arith, MathFunctions) {
  ExpectFloat(Result(ArithDir, "exp", Read("0")), 1.0);
  ExpectFloat(Result(ArithDir, "sqrt", Read("0")), 0.0);
  ExpectFloat(Result(ArithDir, "sqrt", Read("2.25")), 1.5);
  ExpectFloat(Result(ArithDir, "ln", Read("1")), 0.0);
  ExpectFloat(Result(ArithDir, "sin", Read("0")), 0.0);
  ExpectFloat(Result(ArithDir, "arctan", Read("1")), std::atan(1.0));
  EXPECT_EQ(A("ln", "2.718281828459045"), "1");
  EXPECT_EQ(A("cos", "0"), "1");
  EXPECT_EQ(A("exp", "710"), "inf");  // below the bound; the platform's overflow

  EXPECT_EQ(Report(ArithDir, "ln", "0"), "\n/math/arith/ln: domain error\n0\n");
  EXPECT_EQ(Report(ArithDir, "ln", "-1"), "\n/math/arith/ln: domain error\n-1\n");
  EXPECT_EQ(Report(ArithDir, "sqrt", "-0.5"), "\n/math/arith/sqrt: domain error\n-0.5\n");
  EXPECT_EQ(Report(ArithDir, "exp", "710.37"), "\n/math/arith/exp: range error\n710.37\n");
  EXPECT_EQ(Report(ArithDir, "sin", "abc"), "\n/math/arith/sin: not numeric\nabc\n");
  EXPECT_EQ(Report(ArithDir, "arccos", "-1.5"), "\n/math/arith/arccos: domain error\n-1.5\n");
  // An earlier failure does not carry over.
  EXPECT_EQ(Report(ArithDir, "arcsin", "2"), "\n/math/arith/arcsin: domain error\n2\n");
  ExpectFloat(Result(ArithDir, "arcsin", Read("0.5")), std::asin(0.5));
  ExpectFloat(Result(ArithDir, "arcsin", Read("1")), std::asin(1.0));
  // Parameter 9, named by no row, negates.
  Val v = Read("3");
  PrimMath(v, 9);
  ExpectFloat(v, -3.0);
}

TEST(Arith, MinusAndIncrement) {
  ExpectInt(Result(ArithDir, "minus", Read("5")), -5);
  ExpectFloat(Result(ArithDir, "minus", Read("2.5")), -2.5);
  ExpectFloat(Result(ArithDir, "minus", Int(IntMin)), 2147483648.0);
  ExpectInt(Result(ArithDir, "minus", Read("2147483647")), -2147483647);
  EXPECT_EQ(Report(ArithDir, "minus", "<1>"), "\n/math/arith/minus: not numeric\n<1>\n");

  ExpectFloat(Result(ArithDir, "add1", Read("2147483647")), 2147483648.0);
  ExpectFloat(Result(ArithDir, "sub1", Int(IntMin)), -2147483649.0);
  ExpectFloat(Result(ArithDir, "minus", Read("-2147483648")), 2147483648.0);  // a float
  ExpectInt(Result(ArithDir, "sub1", Read("-2147483647")), IntMin);
  ExpectInt(Result(ArithDir, "add1", Read("-1")), 0);
  ExpectFloat(Result(ArithDir, "add1", Read("1.5")), 2.5);
  EXPECT_EQ(Report(ArithDir, "add1", "t"), "\n/math/arith/add1: not a number\nt\n");
}

TEST(Arith, PairIntegerResults) {
  ExpectInt(Result(ArithDir, "+", Read("<2147483646,1>")), 2147483647);
  ExpectFloat(Result(ArithDir, "+", Read("<2147483647,1>")), 2147483648.0);
  ExpectFloat(Result(ArithDir, "+", PairOf(Int(IntMin), Int(-1))), -2147483649.0);
  ExpectInt(Result(ArithDir, "-", Read("<-2147483647,1>")), IntMin);
  ExpectFloat(Result(ArithDir, "-", PairOf(Int(IntMin), Int(1))), -2147483649.0);
  ExpectFloat(Result(ArithDir, "-", PairOf(Int(0), Int(IntMin))), 2147483648.0);
  ExpectFloat(Result(ArithDir, "*", Read("<65536,65536>")), 4294967296.0);
  ExpectFloat(Result(ArithDir, "*", PairOf(Int(IntMin), Int(-1))), 2147483648.0);
  ExpectInt(Result(ArithDir, "*", PairOf(Int(IntMin), Int(1))), IntMin);
  ExpectInt(Result(ArithDir, "*", Read("<0,7>")), 0);
  ExpectInt(Result(ArithDir, "*", Read("<7,0>")), 0);
  ExpectFloat(Result(ArithDir, "%", Read("<6,3>")), 2.0);
  ExpectInt(Result(ArithDir, "div", Read("<7,2>")), 3);
  ExpectFloat(Result(ArithDir, "div", Read("<-7,2>")), -4.0);
  ExpectFloat(Result(ArithDir, "div", Read("<7,-2>")), -4.0);
  ExpectInt(Result(ArithDir, "mod", Read("<7,2>")), 1);
  ExpectFloat(Result(ArithDir, "mod", Read("<-7,2>")), 1.0);
  ExpectFloat(Result(ArithDir, "mod", Read("<7,-2>")), -1.0);
  ExpectInt(Result(ArithDir, "mod", Read("<0,5>")), 0);
  ExpectFloat(Result(ArithDir, "mod", Read("<0,-5>")), 0.0);
  ExpectInt(Result(ArithDir, "min", Read("<3,-2>")), -2);
  ExpectInt(Result(ArithDir, "max", Read("<3,-2>")), 3);
  ExpectFloat(Result(ArithDir, "min", Read("<1,2.5>")), 1.0);
  ExpectFloat(Result(ArithDir, "max", Read("<2.5,1>")), 2.5);
  ExpectFloat(Result(ArithDir, "power", Read("<2,10>")), 1024.0);
  ExpectFloat(Result(ArithDir, "+", Read("<1.5,2>")), 3.5);
}

TEST(Arith, PairFailures) {
  EXPECT_EQ(Report(ArithDir, "+", "<1,2,3>"), "\n/math/arith/+: not a numeric pair\n<1,2,3>\n");
  EXPECT_EQ(Report(ArithDir, "+", "<1>"), "\n/math/arith/+: not a numeric pair\n<1>\n");
  EXPECT_EQ(Report(ArithDir, "*", "<1,t>"), "\n/math/arith/*: not a numeric pair\n<1,t>\n");
  EXPECT_EQ(Report(ArithDir, "+", "?"), "");  // silent for bottom
  // The lead's decision: a zero divisor is reported.
  EXPECT_EQ(Report(ArithDir, "%", "<1,0>"), "\n/math/arith/%: division by zero\n<1,0>\n");
  EXPECT_EQ(Report(ArithDir, "mod", "<7,0>"), "\n/math/arith/mod: division by zero\n<7,0>\n");
  EXPECT_EQ(Report(ArithDir, "div", "<-7,0>"), "\n/math/arith/div: division by zero\n<-7,0>\n");
  std::string out;
  EXPECT_EQ(Call(ArithDir, "div", PairOf(Read("1.5"), Float(-0.0)), &out), "?");
  EXPECT_EQ(out, "\n/math/arith/div: division by zero\n<1.5,-0>\n");
  // Other floating results are the platform's.
  EXPECT_EQ(A("*", "<1e300,1e300>"), "inf");
  EXPECT_EQ(A("power", "<10,400>"), "inf");
  EXPECT_TRUE(std::isnan(Result(ArithDir, "power", Read("<-8,0.5>")).Float));
}

TEST(Arith, Sum) {
  ExpectInt(Result(ArithDir, "sum", Read("<>")), 0);
  ExpectInt(Result(ArithDir, "sum", Read("<1,2,3>")), 6);
  ExpectFloat(Result(ArithDir, "sum", Read("<1,2.5>")), 3.5);
  ExpectFloat(Result(ArithDir, "sum", Read("<2147483647,1>")), 2147483648.0);
  // Once a float, always a float.
  ExpectFloat(Result(ArithDir, "sum", Read("<2147483647,1,-1>")), 2147483647.0);
  ExpectFloat(Result(ArithDir, "sum", Read("<0.5,0.5,1>")), 2.0);
  EXPECT_EQ(Report(ArithDir, "sum", "<1,t>"), "\n/math/arith/sum: non-numeric sequence\n<1,t>\n");
  EXPECT_EQ(Report(ArithDir, "sum", "5"), "\n/math/arith/sum: not a sequence\n5\n");
}

TEST(Arith, ResultsReleaseThePair) {
  std::string out;
  Call(ArithDir, "+", Read("<<1>,2>"), &out);  // warms the pool up
  int64_t before = FreeListCount();
  Call(ArithDir, "+", Read("<<1>,2>"), &out);  // fails: the pair is released too
  Call(ArithDir, "+", Read("<1,2>"));
  Call(ArithDir, "sum", Read("<1,2,3,4>"));
  EXPECT_EQ(FreeListCount(), before);
}

TEST(Logic, CompareDoubles) {
  EXPECT_EQ(CompareDoubles(0.0, 0.0), 0);
  EXPECT_EQ(CompareDoubles(0.0, 1e-300), -1);
  EXPECT_EQ(CompareDoubles(1.0, 1.000000001), 0);
  EXPECT_EQ(CompareDoubles(1.0, 1.0000001), -1);
  EXPECT_EQ(CompareDoubles(2.0, 1.0), 1);
  EXPECT_EQ(CompareDoubles(1e8, 1e8 + 1), 0);
  EXPECT_EQ(CompareDoubles(-1.0, -1.000000001), 0);
}

TEST(Logic, EqualObjects) {
  EXPECT_EQ(L("=", PairOf(Read("2"), Float(2.0))), "t");
  EXPECT_EQ(L("=", PairOf(Float(2.0), Read("2"))), "t");
  EXPECT_EQ(L("=", PairOf(Read("1"), Float(1.000000001))), "t");
  EXPECT_EQ(L("=", PairOf(Read("100000000"), Float(100000000.5))), "t");
  EXPECT_EQ(L("=", "<100000000,100000001>"), "f");
  EXPECT_EQ(L("=", "<<1,<2,3>>,<1.5,<2,3>>>"), "f");
  Val inner = Read("<2,3>");
  Val nested;
  nested.Tag = LIST;
  nested.List = nullptr;
  NewCells(&nested.List, 2);
  nested.List->Val = Float(1.0);
  nested.List->Next->Val = inner;
  EXPECT_EQ(L("=", PairOf(Read("<1,<2,3>>"), nested)), "t");
  EXPECT_EQ(L("=", "<<1,2>,<1,2,3>>"), "f");
  EXPECT_EQ(L("=", "<<1,2,3>,<1,2>>"), "f");
  EXPECT_EQ(L("=", "<<>,<>>"), "t");
  EXPECT_EQ(L("=", "<t,1>"), "f");
  EXPECT_EQ(L("=", "<t,t>"), "t");
  EXPECT_EQ(L("=", "<?,?>"), "t");
  EXPECT_EQ(L("=", "<abc,\"abc\">"), "t");
  EXPECT_EQ(L("=", "<abc,abd>"), "f");
  // strings that differ only in the last character of a tail cell (a head
  // cell holds 10 characters, a tail cell 12)
  for (int at : {21, 33}) {
    std::string a(at, 'a');
    EXPECT_EQ(L("=", "<" + a + "b," + a + "c>"), "f") << at;
    EXPECT_EQ(L("=", "<" + a + "b," + a + "b>"), "t") << at;
  }
  EXPECT_EQ(L("=", "<1,\"1\">"), "f");
  EXPECT_EQ(L("~=", "<1,2>"), "t");
  EXPECT_EQ(L("~=", "<<a>,<a>>"), "f");
  EXPECT_EQ(Report(LogicDir, "=", "<1,2,3>"), "\n/math/logic/=: argument not a pair\n<1,2,3>\n");
  // Nodes are never equal, even to themselves.
  Val n;
  n.Tag = NODE;
  n.NodePtr = CopyNPtr(Prim(ArithDir, "+"));
  Val m;
  CopyObject(m, n);
  EXPECT_FALSE(EqualObjects(n, m));
  RepTag(n, BOTTOM);
  RepTag(m, BOTTOM);
}

TEST(Logic, Connectives) {
  const char* pairs[] = {"<f,f>", "<t,f>", "<f,t>", "<t,t>"};
  const char* expect[][4] = {{"and", "f", "f", "f"}, {"or", "f", "t", "t"},
                             {"xor", "f", "t", "t"}, {"imply", "t", "f", "t"}};
  const char* last[] = {"t", "t", "f", "t"};
  for (int k = 0; k < 4; k++) {
    for (int i = 0; i < 3; i++) EXPECT_EQ(L(expect[k][0], pairs[i]), expect[k][i + 1]) << k << i;
    EXPECT_EQ(L(expect[k][0], pairs[3]), last[k]) << k;
  }
  EXPECT_EQ(Report(LogicDir, "and", "<t>"), "\n/math/logic/and: not a boolean pair\n<t>\n");
  EXPECT_EQ(Report(LogicDir, "and", "<t,t,t>"), "\n/math/logic/and: not a boolean pair\n<t,t,t>\n");
  EXPECT_EQ(Report(LogicDir, "or", "<t,1>"), "\n/math/logic/or: not a boolean pair\n<t,1>\n");
  EXPECT_EQ(L("~", "t"), "f");
  EXPECT_EQ(L("~", "f"), "t");
  EXPECT_EQ(Report(LogicDir, "~", "1"), "\n/math/logic/~: not boolean\n1\n");
}

TEST(Logic, FalseAndTypeTests) {
  EXPECT_EQ(L("false", "f"), "t");
  EXPECT_EQ(L("false", "t"), "f");
  EXPECT_EQ(L("false", "0"), "f");
  EXPECT_EQ(L("false", "<>"), "f");
  EXPECT_EQ(L("false", "\"f\""), "f");
  EXPECT_EQ(Report(LogicDir, "false", "?"), "");
  EXPECT_EQ(L("atom", "x"), "t");
  EXPECT_EQ(L("atom", "1"), "t");
  EXPECT_EQ(L("atom", "1.5"), "t");
  EXPECT_EQ(L("atom", "t"), "t");
  EXPECT_EQ(L("atom", "\"\""), "t");
  EXPECT_EQ(L("atom", "<1>"), "f");
  EXPECT_EQ(L("atom", "<>"), "f");
  EXPECT_EQ(L("numeric", "1.5"), "t");
  EXPECT_EQ(L("numeric", "x"), "f");
  EXPECT_EQ(L("boolean", "0"), "f");
  EXPECT_EQ(L("boolean", "f"), "t");
  EXPECT_EQ(Report(LogicDir, "atom", "?"), "");
  EXPECT_EQ(Report(LogicDir, "numeric", "?"), "");
  Val n;
  n.Tag = NODE;
  n.NodePtr = CopyNPtr(Prim(ArithDir, "+"));
  EXPECT_EQ(L("atom", n), "f");
}

TEST(Logic, OddAllAnyNullPair) {
  EXPECT_EQ(L("odd", "3"), "t");
  EXPECT_EQ(L("odd", "-3"), "t");
  EXPECT_EQ(L("odd", "4"), "f");
  EXPECT_EQ(L("odd", Float(3.0)), "t");
  EXPECT_EQ(L("odd", Int(IntMin)), "f");
  EXPECT_EQ(Report(LogicDir, "odd", "2.5"), "\n/math/logic/odd: not an integer\n2.5\n");
  EXPECT_EQ(Report(LogicDir, "odd", "1e10"), "\n/math/logic/odd: not enough precision\n1e+10\n");
  EXPECT_EQ(Report(LogicDir, "odd", "x"), "\n/math/logic/odd: not an integer\nx\n");

  EXPECT_EQ(L("all", "<>"), "t");
  EXPECT_EQ(L("any", "<>"), "f");
  EXPECT_EQ(L("all", "<t,t>"), "t");
  EXPECT_EQ(L("all", "<t,f>"), "f");
  EXPECT_EQ(L("any", "<f,t>"), "t");
  EXPECT_EQ(L("any", "<f,f>"), "f");
  EXPECT_EQ(Report(LogicDir, "all", "<f,3>"), "\n/math/logic/all: non-boolean element\n<f,3>\n");
  EXPECT_EQ(Report(LogicDir, "any", "<t,3>"), "\n/math/logic/any: non-boolean element\n<t,3>\n");
  EXPECT_EQ(Report(LogicDir, "any", "t"), "\n/math/logic/any: not a sequence\nt\n");

  EXPECT_EQ(L("null", "<>"), "t");
  EXPECT_EQ(L("null", "<<>>"), "f");
  EXPECT_EQ(Report(LogicDir, "null", "0"), "\n/math/logic/null: not a sequence\n0\n");
  EXPECT_EQ(L("pair", "<1,2>"), "t");
  EXPECT_EQ(L("pair", "<1>"), "f");
  EXPECT_EQ(L("pair", "7"), "f");
  EXPECT_EQ(L("pair", "?"), "f");
}

TEST(Logic, Ordering) {
  EXPECT_EQ(L("<", "<1,2>"), "t");
  EXPECT_EQ(L(">", "<1,2>"), "f");
  EXPECT_EQ(L(">=", "<2,2>"), "t");
  EXPECT_EQ(L("<=", "<3,2>"), "f");
  EXPECT_EQ(L("<", "<abc,abd>"), "t");
  EXPECT_EQ(L(">", "<abc,ab>"), "t");
  // two equal strings, each relation
  for (auto [name, want] : {std::pair{"<", "f"}, {">", "f"}, {"<=", "t"}, {">=", "t"}})
    EXPECT_EQ(L(name, "<abc,abc>"), want) << name;
  EXPECT_EQ(L("<=", PairOf(Read("2"), Float(2.0))), "t");
  EXPECT_EQ(L("<", "<100000000,100000001>"), "t");
  EXPECT_EQ(L("<", PairOf(Float(100000000.0), Read("100000001"))), "f");
  EXPECT_EQ(L("<", PairOf(Float(1.0), Float(1.000000001))), "f");
  EXPECT_EQ(L("<=", PairOf(Float(1.0), Float(1.000000001))), "t");
  EXPECT_EQ(L(">=", PairOf(Float(1.000000001), Float(1.0))), "t");
  EXPECT_EQ(L("<", "<1.5,1.6>"), "t");
  EXPECT_EQ(Report(LogicDir, "<", "<1,a>"),
            "\n/math/logic/<: strings and numbers not comparable\n<1,a>\n");
  EXPECT_EQ(Report(LogicDir, "<", "<t,a>"), "\n/math/logic/<: booleans not comparable\n<t,a>\n");
  EXPECT_EQ(Report(LogicDir, ">", "<<1>,2>"), "\n/math/logic/>: not an atomic pair\n<<1>,2>\n");
  EXPECT_EQ(Report(LogicDir, ">", "<1,2,3>"), "\n/math/logic/>: not an atomic pair\n<1,2,3>\n");
}

TEST(Logic, LongerAndMember) {
  EXPECT_EQ(L("longer", "<<1,2,3>,<4,5>>"), "t");
  EXPECT_EQ(L("shorter", "<<1,2,3>,<4,5>>"), "f");
  EXPECT_EQ(L("longer", "<<1,2>,<4,5>>"), "f");
  EXPECT_EQ(L("shorter", "<<1,2>,<4,5>>"), "f");
  EXPECT_EQ(L("shorter", "<<>,<4>>"), "t");
  EXPECT_EQ(Report(LogicDir, "longer", "<<1>,2>"),
            "\n/math/logic/longer: not a pair of sequences\n<<1>,2>\n");
  EXPECT_EQ(L("member", PairOf(Read("<1,2,3>"), Float(2.0))), "t");
  EXPECT_EQ(L("member", "<<1,<2>,3>,<2>>"), "t");
  EXPECT_EQ(L("member", "<<>,1>"), "f");
  EXPECT_EQ(L("member", "<<1,2>,3>"), "f");
  EXPECT_EQ(Report(LogicDir, "member", "<1,<1>>"),
            "\n/math/logic/member: must be <sequence object>\n<1,<1>>\n");
}

namespace {
// Two equal sequences nested depth levels deep around the integer 1.
void Nest(Val& a, Val& b, int depth) {
  a = Read("1");
  b = Read("1");
  for (int i = 0; i < depth; i++) {
    for (Val* v : {&a, &b}) {
      Val w;
      w.Tag = LIST;
      w.List = nullptr;
      NewCells(&w.List, 1);
      w.List->Val = *v;
      *v = w;
    }
  }
}
}  // namespace

TEST(Logic, DeepSequencesCompare) {
  Val a, b;
  Nest(a, b, 2000);
  EXPECT_TRUE(EqualObjects(a, b));
  EXPECT_EQ(L("member", PairOf(Read("<0,0>"), a)), "f");
  RepTag(b, BOTTOM);
}

TEST(LogicDeathTest, EqualObjectsProbesTheStack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InitStackLimit();
        Val a;
        Val b;
        Nest(a, b, 2000000);
        EqualObjects(a, b);
        _exit(0);
      },
      testing::ExitedWithCode(255), "Stack overflow");
}

// A primitive already running when an interrupt arrives meets its error in
// silence: the value becomes bottom and nothing is printed.
TEST(Errors, NoReportOnceInterrupted) {
  struct Case {
    Node* const& dir;
    const char* name;
    const char* obj;
  } cases[] = {
      {ArithDir, "+", "<1,a>"},
      {LogicDir, "=", "<1,2,3>"},
      {LogicDir, "<", "<t,a>"},
  };
  for (auto& c : cases) {
    InterruptCount = 1;
    std::string out;
    std::string result = Call(c.dir, c.name, Read(c.obj), &out);
    InterruptCount = 0;
    EXPECT_EQ(result, "?") << c.name;
    EXPECT_EQ(out, "") << c.name;
    // and the same error is reported when no interrupt is pending
    EXPECT_NE(Report(c.dir, c.name, c.obj), "") << c.name;
  }
}
