// The object reader and the object printer, on in-memory text.
#include <gtest/gtest.h>

#include <algorithm>

#include "interp/errors.h"
#include "storage/strings.h"
#include "syntax/printer.h"
#include "syntax/reader.h"
#include "support.h"
#include "tree/node.h"

namespace {
// Declared first in a test or helper, so InitTestWorld has run before RootNode or a stream is
// used. It has no destructor: a global changed under it stays changed when it goes out of scope.
struct World {
  World() { InitTestWorld(); }
};

// Reads one object and prints it back compactly ("" when the read failed).
std::string ReadBack(const std::string& text, std::string* report = nullptr) {
  World w;
  // Cleared so that an error left by an earlier case cannot colour this read.
  ErrorFlag = 0;
  TextStream t(text, RootNode);
  Val v;
  int ok = 0;
  // The reader reports errors on stdout. Reading and printing are captured separately, so the
  // report never mixes with the returned text.
  std::string out = CaptureStdout([&] { ok = ReadObject(t.S, v); });
  if (report) *report = out;
  std::string printed = ok ? CaptureStdout([&] { PrintObject(v); }) : "";
  RepTag(v, BOTTOM);
  return printed;
}

uint8_t ReadTag(const std::string& text) {
  World w;
  TextStream t(text, RootNode);
  Val v;
  ReadObject(t.S, v);
  // The tag must be copied out before RepTag, which turns it into BOTTOM.
  uint8_t tag = v.Tag;
  RepTag(v, BOTTOM);
  return tag;
}
}  // namespace

// A token is a number only if all of it parses as one: "12abc" stays a string, though a bare
// exponent as in "1e" is dropped. The value, not the spelling, picks the tag: "5.0" and "1e3"
// become INT, while 2147483648, one past the largest 32-bit integer, becomes FLOAT.
TEST(Reader, NumberTokens) {
  struct Case {
    const char* text;
    uint8_t tag;
    const char* printed;
  } cases[] = {
      {"5", INT, "5"},       {"-5", INT, "-5"},          {"+5", INT, "5"},
      {"5.0", INT, "5"},     {"1e3", INT, "1000"},       {"1.000000001", INT, "1"},
      {"1e", INT, "1"},      {"3e+", INT, "3"},          {"5.e2", INT, "500"},
      {".5", FLOAT, "0.5"},  {"2.5", FLOAT, "2.5"},      {"2147483648", FLOAT, "2.14748e+09"},
      {"1e10", FLOAT, "1e+10"}, {"0.00001", FLOAT, "1e-05"}, {"1e-3", FLOAT, "0.001"},
      {"12abc", STRING, "\"12abc\""}, {"1-2", STRING, "\"1-2\""}, {"e5", STRING, "\"e5\""},
      {".", STRING, "\".\""}, {"-", STRING, "\"-\""},     {"inf", STRING, "inf"},
      {"nan", STRING, "nan"}, {"0x10", STRING, "\"0x10\""}, {"1e5x", STRING, "\"1e5x\""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ReadTag(c.text), c.tag) << c.text;
    EXPECT_EQ(ReadBack(c.text), c.printed) << c.text;
  }
}

// 79 ones make a number of 79 digits, hence the exponent 78; judging all 100 would give 99.
TEST(Reader, LongNumberTokenIsJudgedByItsFirst79Characters) {
  std::string digits(100, '1');
  EXPECT_EQ(ReadTag(digits), FLOAT);
  EXPECT_EQ(ReadBack(digits), "1.11111e+78");
}

// Commas are optional between elements and allowed after the last, and comments nest. Bare t, f
// and ? are not strings, so their quoted forms keep their quotes when printed. A string may span
// lines, and one without a closing quote ends with the text.
TEST(Reader, SequencesBooleansAndStrings) {
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"<1, 2 ,3>", "<1,2,3>"},
      {"<1 2 3>", "<1,2,3>"},
      {"<1,2,3,>", "<1,2,3>"},
      {"<>", "<>"},
      {"<<>>", "<<>>"},
      {"<t f ?>", "<t,f,?>"},
      {"<\"t\" '?' tt>", "<\"t\",\"?\",tt>"},
      {"\"a b\"", "\"a b\""},
      {"'say \"hi\"'", "'say \"hi\"'"},
      {"\"it's\"", "\"it's\""},
      {"\"\"", "\"\""},
      {"abc'def", "\"abc'def\""},
      {"<(* note *) 5 (* a (* nested *) comment *)>", "<5>"},
      {"\"open\nline\"", "\"open\nline\""},
      {"\"unclosed", "unclosed"},
  };
  for (auto& c : cases) EXPECT_EQ(ReadBack(c.text), c.printed) << c.text;
}

// The caret stands under the offending character: in "<1,,2>" that is the second comma, at offset
// 3. An offset of 8 or more is padded with tabs, so 10 becomes a tab and two spaces. At the end of
// input there is no line left to show, and the caret sits at column 0.
TEST(Reader, ErrorsWithCaret) {
  struct Case {
    const char* text;
    const char* report;
  } cases[] = {
      {"<1,,2>",
       "Input error in /%IMPORT on line 1:\n<1,,2>\n   ^\nobject expected\n"},
      {"<,1>\n", "Input error in /%IMPORT on line 1:\n<,1>\n\n ^\nobject expected\n"},
      {"<1 2\n", "Input error in /%IMPORT on line 1:\n\n^\nunfinished sequence\n"},
      {"", "Input error in /%IMPORT on line 0:\n\n^\nobject expected\n"},
      {"\n\n          ;x", "Input error in /%IMPORT on line 3:\n          ;x\n\t  ^\nobject expected\n"},
  };
  for (auto& c : cases) {
    std::string report;
    EXPECT_EQ(ReadBack(c.text, &report), "") << c.text;
    EXPECT_EQ(report, c.report) << c.text;
  }
}

TEST(Reader, TokenEndsAtDelimiterAndLeavesIt) {
  World w;
  TextStream t("x:y", RootNode);
  Val v;
  ASSERT_EQ(ReadObject(t.S, v), 1);
  // The delimiter is not consumed, so whoever reads on from the same stream still sees it.
  EXPECT_EQ(*t.S.Pos, ':');
  EXPECT_EQ(v.Tag, STRING);
  RepTag(v, BOTTOM);
}

namespace {
std::string Shown(const std::string& text, int16_t indent) {
  World w;
  TextStream t(text, RootNode);
  Val v;
  ReadObject(t.S, v);
  std::string out = CaptureStdout([&] { ShowObject(&v, indent); });
  RepTag(v, BOTTOM);
  return out;
}
}  // namespace

TEST(Printer, LayoutBreaksAtTheWidthEstimate) {
  EXPECT_EQ(Shown("<1 2 3>", 0), "<1,2,3>\n");
  EXPECT_EQ(Shown("<1 2 3 4 5 6 7 8>", 0), "<1,2,3,4,5,6,7,8>\n");
  EXPECT_EQ(Shown("<1 2 3 4 5 6 7 8 9>", 0),
            "<\n   1\n   2\n   3\n   4\n   5\n   6\n   7\n   8\n   9\n>\n");
  // "<>" counts 2 columns: 78 + 2 = 80 still fits, 79 + 2 = 81 is broken. The indent itself is
  // nine tabs for 72 columns, then spaces.
  EXPECT_EQ(Shown("<>", 78), "\t\t\t\t\t\t\t\t\t      <>\n");
  EXPECT_EQ(Shown("<>", 79), "\t\t\t\t\t\t\t\t\t       <\n\t\t\t\t\t\t\t\t\t       >\n");
  // an estimate of exactly 80 fits; one more column, or one more element
  // after the total has reached 80, does not
  std::string a75(75, 'a'), a76(76, 'a');
  EXPECT_EQ(Shown("<" + a75 + ">", 0), "<" + a75 + ">\n");
  EXPECT_EQ(Shown("<" + a76 + ">", 0), "<\n   " + a76 + "\n>\n");
  EXPECT_EQ(Shown("<" + a75 + " ?>", 0), "<\n   " + a75 + "\n   ?\n>\n");
  // an element that does not fit at its own column is broken too
  EXPECT_EQ(Shown("<<1 2 3 4 5 6 7 8 9> x>", 3),
            "   <\n"
            "      <\n"
            "\t 1\n\t 2\n\t 3\n\t 4\n\t 5\n\t 6\n\t 7\n\t 8\n\t 9\n"
            "      >\n"
            "      x\n"
            "   >\n");
}

namespace {
// <<<...<>...>>> nested `depth` levels deep.
Val Nested(int depth) {
  Val v;
  RepTag(v, LIST);
  // A LIST with a null pointer is the empty sequence, so depth 0 gives "<>" and depth 1 gives
  // "<<>>".
  v.List = nullptr;
  for (int i = 0; i < depth; i++) {
    ListCell* c = nullptr;
    NewCells(&c, 1);
    c->Val = v;
    v = Val();
    v.Tag = LIST;
    v.List = c;
  }
  return v;
}
}  // namespace

// The estimate stops descending once the room is used up, so the layout of
// a deep object costs steps in proportion to its size, not its size squared.
TEST(Printer, DeepObjectsAreMeasuredInLinearSteps) {
  World w;
  const int depth = 3000;
  Val v = Nested(depth);
  // The step counter keeps running across calls, so only differences are compared.
  int64_t before = ObjectWidthSteps();
  EXPECT_GT(ObjectWidth(&v, 80), 80);
  EXPECT_LE(ObjectWidthSteps() - before, 50);
  before = ObjectWidthSteps();
  std::string out = CaptureStdout([&] { ShowObject(&v, 0); });
  // This allows 150,000 steps; measuring every level down to the bottom would visit about 4.5
  // million.
  EXPECT_LE(ObjectWidthSteps() - before, int64_t(50) * depth);
  // far past column 80 every level is broken: an opening and a closing line
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 * (depth + 1));
  RepTag(v, BOTTOM);
}

// A string prints bare only when it is all letters and cannot be mistaken for the booleans t and
// f. Digits, blanks, signs or an empty text call for quotes, and a double quote inside switches
// them to single ones.
TEST(Printer, QuotingRules) {
  struct Case {
    const char* text;
    const char* printed;
  } cases[] = {
      {"abc", "abc"},        {"\"12\"", "\"12\""},   {"x1", "\"x1\""},
      {"+", "\"+\""},        {"\"a b\"", "\"a b\""}, {"\"t\"", "\"t\""},
      {"\"f\"", "\"f\""},    {"\"?\"", "\"?\""},     {"tt", "tt"},
      {"'a\"b'", "'a\"b'"},  {"\"\"", "\"\""},
  };
  for (auto& c : cases) EXPECT_EQ(ReadBack(c.text), c.printed) << c.text;
  // both quote kinds: double quotes win
  World w;
  Val v;
  v.Tag = STRING;
  v.String = MakeString("a'b\"c");
  EXPECT_EQ(CaptureStdout([&] { PrintObject(v); }), "\"a'b\"c\"");
  RepTag(v, BOTTOM);
}

// A boolean other than 0 or 1 shows its raw number, and floats keep six significant digits.
TEST(Printer, OddValues) {
  Val b;
  MakeBool(b, 7);
  EXPECT_EQ(CaptureStdout([&] { PrintObject(b); }), "(BOOLEAN 7)");
  EXPECT_EQ(CaptureStdout([&] { PrintObject(nullptr); }), "(NULL)");
  EXPECT_EQ(CaptureStdout([&] { ShowObject(nullptr, 0); }), "(null)\n");
  Val f;
  MakeFloat(f, 6227020800.0);
  EXPECT_EQ(CaptureStdout([&] { PrintObject(f); }), "6.22702e+09");
}

TEST(Printer, NothingAfterTheSecondInterrupt) {
  World w;
  Val v;
  MakeInt(v, 5);
  InterruptCount = 2;
  std::string out = CaptureStdout([&] {
    PrintObject(v);
    ShowObject(&v, 0);
  });
  // The count is a global that outlives this test, so it goes back to 0 for the tests that follow.
  InterruptCount = 0;
  EXPECT_EQ(out, "");
}

// Reopening the stream on the file it reads drops the rest of the physical
// line the last piece came from, and nothing of the next line.
TEST(Stream, ReopeningDropsTheRestOfTheLine) {
  struct Case {
    std::string first;  // the line the stream stands in
    const char* why;
  } cases[] = {
      {"show 1 ;" + std::string(300, ' ') + "rm victim\n", "tail past one piece"},
      {std::string(254, 'x') + "\n", "line feed alone in the next piece"},
      {"ab" + std::string(1, '\0') + std::string(600, ' ') + "rm victim\n", "NUL inside the line"},
      {"short line\n", "whole line in one piece"},
  };
  for (auto& c : cases) {
    TextStream t(c.first + "next\n");
    EXPECT_EQ(CurChar(t.S), c.first[0]) << c.why;
    OpenStream(t.S, nullptr, t.File);
    FillLine(t.S);
    EXPECT_STREQ(t.S.Buf, "next\n") << c.why;
    // Reopening restarts the count: "next" is the file's second line but the stream's first.
    EXPECT_EQ(t.S.Line, 1) << c.why;
  }
}

TEST(Stream, OpeningAnotherFileLeavesTheFirstAlone) {
  TextStream a(std::string(300, 'a') + "\nsecond\n");
  TextStream b("other\n");
  FillLine(a.S);
  // The copy also stands in the middle of the first file's line, yet opening it on another file
  // must not skip anything in the first.
  InStream s = a.S;
  OpenStream(s, nullptr, b.File);
  FillLine(s);
  EXPECT_STREQ(s.Buf, "other\n");
  a.S.Pos = a.S.End;  // the first file still holds the rest of its line
  FillLine(a.S);
  // 300 letters less the 254 of the first piece leave 46 and the line feed.
  EXPECT_EQ(std::string(a.S.Buf), std::string(46, 'a') + "\n");
}
