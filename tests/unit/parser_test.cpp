// The form parser, paths and import files, on in-memory text: the shapes
// built, the reports with their caret, and that a failure leaves the output
// alone and gives back every cell and reference it took.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs/formprint.h"
#include "defs/parser.h"
#include "defs/paths.h"
#include "interp/errors.h"
#include "storage/ceiling.h"
#include "storage/strings.h"
#include "support.h"
#include "tree/forms.h"
#include "tree/node.h"

namespace {
// A body that does nothing is enough, because the tests below parse and print expressions and do
// not apply them.
void NoForm(Val&, ListCell*) {}

// Hands the caller a reference it must give back with DelSPtr.
StrCell* Str(const char* s) { return MakeString(s); }

// Finds or adds a child of dir. The type counts just for a node that is new: one left by an
// earlier test keeps its type, flags, children and definition, so a test that needs a clean
// directory should take FreshDir instead.
Node* Child(Node* dir, const char* name, uint8_t type) {
  StrCell* s = Str(name);
  Node* n = FindOrAddChild(dir, s);
  DelSPtr(s);
  // The fields are assigned plainly, without releasing an old value, so this must not run on a
  // node that is already set up.
  if (n->Type == NodeNew) {
    n->Type = type;
    n->Flags = 0;
    n->Children = nullptr;
    n->Def.Tag = BOTTOM;
  }
  return n;
}

// Looks up without adding, and gives null for an absent name. Tests rely on this to show that
// parsing or importing created no node.
Node* FindName(Node* dir, const char* name) {
  StrCell* s = Str(name);
  Node* n = FindChild(dir, s);
  DelSPtr(s);
  return n;
}

// A form node of /sys: the one registered already, else a dummy.
Node* Form(const char* name) {
  Node* n = FindName(SysDir, name);
  return IsFunc(n) ? n : RegisterBuiltin(NoForm, name, SysDir, 0);
}

// The parser's own pointers to its form nodes. SetUp fills them by index from FormNames, and Take
// reads the count of each node, so SetUp has to run before the first census.
Node** const FormGlobals[] = {&ComposeNode, &ConstructNode, &IfNode,       &EachNode,
                              &InsertrNode, &FilterNode,    &WhileNode,    &ConstantNode,
                              &FetchNode,   &OutFormNode,   &SelectlNode,  &SelectrNode};
// Runs parallel to FormGlobals: entry i names the node that pointer i receives. A new form needs
// an entry at the same place in both arrays and a higher bound in SetUp's loop.
const char* const FormNames[] = {"compose", "construct", "if",       "each",  "insertr", "filter",
                                 "while",   "constant",  "fetch",    "out",   "selectl", "selectr"};

// The value's structure: sequences in <>, nodes as their path, strings bare.
std::string Shape(const Val& v) {
  // A found function shows as /pt/f, while a path kept as a list of names shows as <pt,x>, so the
  // expected strings tell the two apart. An integer 7 and a string of the one character 7 look the
  // same.
  switch (v.Tag) {
    case BOTTOM: return "?";
    case INT: return std::to_string(v.Int);
    case STRING: return StrText(v.String);
    // OutNode prints to stdout, so its text is captured. RunParse calls Shape after its own
    // capture has ended, which keeps this text out of Printed.
    case NODE: return CaptureStdout([&] { OutNode(v.NodePtr); });
    case LIST: {
      std::string s = "<";
      // The comma is left out before the first cell. An empty list has no cells and gives "<>",
      // the shape of the path "/".
      for (ListCell* c = v.List; c; c = c->Next) s += (c == v.List ? "" : ",") + Shape(c->Val);
      return s + ">";
    }
    // An unexpected tag becomes visible text, so a failed comparison shows which tag turned up.
    default: return "tag" + std::to_string(v.Tag);
  }
}

// An input error report as the user sees it.
std::string Report(const std::string& where, int line, const std::string& text, int col,
                   const std::string& msg) {
  // Columns count from 0 and tabs stand for eight: column 12 is one tab and four spaces before the
  // caret. A shown line that still holds its line end, such as "  g END\n", is followed by an
  // empty line here, as in the real report.
  return "Input error" + where + " on line " + std::to_string(line) + ":\n" + text + "\n" +
         std::string(col / 8, '\t') + std::string(col % 8, ' ') + "^\n" + msg + "\n";
}

// Free cells of both pools and the counts of the nodes an expression may name.
struct Census {
  int64_t Cells, Strs;
  std::vector<uint16_t> Refs;
  // The vectors must agree in length as well as in content, so a child added to the directory
  // during a parse also makes two censuses differ.
  bool operator==(const Census&) const = default;
};

// Looks at the direct children of dir and not below them. A reference kept on a node deeper in the
// tree or in another directory goes unnoticed unless it is one of the form nodes.
Census Take(Node* dir) {
  Census c{FreeListCount(), StrFreeListCount(), {}};
  for (Node** f : FormGlobals) c.Refs.push_back((*f)->Refs);
  for (Node* n = dir->Children; n; n = n->Next) c.Refs.push_back(n->Refs);
  return c;
}

// Ok is the parser's return value, Shape the output value before its release, Printed what went to
// stdout, and Rest the text the parser left unread.
struct Outcome {
  int16_t Ok;
  std::string Shape, Printed, Rest;
};

// Parses the text in dir into a value that starts as `start`; checks that
// releasing the result gives back everything the parse took.
template <typename F>
Outcome RunParse(const std::string& text, Node* dir, F parse, int start = 42) {
  // Taken before the stream exists, so whatever the stream itself allocates has to be returned
  // too.
  Census before = Take(dir);
  Outcome o{};
  {
    // The stream lives in this inner block so that it is destroyed before the second census.
    TextStream t(text, dir);
    Val v;
    // With the default start, a failed parse that leaves its output alone shows the shape "42". A
    // start of 0 leaves the value as constructed, which shows as "?".
    if (start) MakeInt(v, start);
    o.Printed = CaptureStdout([&] { o.Ok = parse(t.S, v); });
    o.Shape = Shape(v);
    // Reads on to the terminating NUL of the buffer; the test against End gives an empty string
    // once all has been read.
    o.Rest = t.S.Pos < t.S.End ? std::string(t.S.Pos) : "";
    RepTag(v, BOTTOM);
  }
  EXPECT_TRUE(Take(dir) == before) << "cells or references kept after: " << text;
  return o;
}

class ParserTest : public ::testing::Test {
 protected:
  Node* Pt = nullptr;  // /pt holding the functions f, g and h

  void SetUp() override {
    InitTestWorld();
    ErrorFlag = 0;
    // Form returns a node that is registered already, so a later SetUp sets the pointers to the
    // same nodes again.
    for (int i = 0; i < 12; i++) *FormGlobals[i] = Form(FormNames[i]);
    Pt = Child(RootNode, "pt", NodeDir);
    for (const char* n : {"f", "g", "h"}) Child(Pt, n, NodeFunc);
    // Room in both pools, so that no page is made while a census runs.
    ListCell* l = nullptr;
    NewCells(&l, 2000);
    DelLPtr(l);
    DelSPtr(Str(std::string(3000, 'x').c_str()));
  }

  // The directory defaults to null and is replaced by Pt inside, since a default argument cannot
  // name a member. Reports from such a parse therefore say " in /pt/%IMPORT".
  Outcome Expr(const std::string& text, Node* dir = nullptr) {
    return RunParse(text, dir ? dir : Pt, [](InStream& s, Val& v) { return ParseExpr(s, v); });
  }
  Outcome Path(const std::string& text, Node* dir) {
    return RunParse(text, dir, [](InStream& s, Val& v) { return ParsePath(s, v); });
  }
  // The name is made before the first census and released after the second, so its cells do not
  // disturb the comparison. It must outlive the parse, which uses the captured pointer.
  Outcome Def(const std::string& text, const char* name) {
    StrCell* n = Str(name);
    Outcome o = RunParse(text, Pt, [n](InStream& s, Val& v) { return ParseDef(s, n, v); }, 0);
    DelSPtr(n);
    return o;
  }

  // A new directory of its own below the root.
  Node* FreshDir() {
    // The counter runs on across tests in the process, giving u1, u2 and so on, so no test meets
    // the children another one left.
    static int count = 0;
    return Child(RootNode, ("u" + std::to_string(++count)).c_str(), NodeDir);
  }
};

// ---- expressions ----

TEST_F(ParserTest, ExpressionShapes) {
  // Names that exist in /pt become nodes and others become paths. A keyword ends where no letter
  // follows: "IF1" is IF and the selector 1, "EACH_x" is EACH and the name _x, but "EACHx" is one
  // name. Each ELSIF nests a further IF as the last element of the one before.
  struct Case {
    const char* text;
    // Selector numbers are expected in 32 bits: 4294967299 is 2^32 + 3 and gives 3, and 2147483648
    // gives -2147483648.
    const char* shape;
    // Blanks after the expression are consumed, so "f )" leaves ")" and "12 r" leaves "r", the
    // blank having kept the r from joining the number.
    const char* rest;
  } cases[] = {
      {"f", "/pt/f", ""},
      {"x", "<pt,x>", ""},
      {"/math/arith/+", "<math,arith,+>", ""},
      {"f | g | h", "</sys/compose,/pt/f,/pt/g,/pt/h>", ""},
      {"f|\n  g ;", "</sys/compose,/pt/f,/pt/g>", ";"},
      {"EACH f | g END", "</sys/each,</sys/compose,/pt/f,/pt/g>>", ""},
      {"INSERT f END", "</sys/insertr,/pt/f>", ""},
      {"FILTER p END", "</sys/filter,<pt,p>>", ""},
      {"WHILE p DO f END", "</sys/while,<pt,p>,/pt/f>", ""},
      {"IF p THEN f ELSE g END", "</sys/if,<pt,p>,/pt/f,/pt/g>", ""},
      {"IF p THEN f ELSIF q THEN g ELSIF r THEN h ELSE k END",
       "</sys/if,<pt,p>,/pt/f,</sys/if,<pt,q>,/pt/g,</sys/if,<pt,r>,/pt/h,<pt,k>>>>", ""},
      {"[]", "</sys/construct>", ""},
      {"[ ]", "</sys/construct>", ""},
      {"[f, #7, 2r, g|h]",
       "</sys/construct,/pt/f,</sys/constant,7>,</sys/selectr,2>,</sys/compose,/pt/g,/pt/h>>", ""},
      {"#?", "</sys/constant>", ""},
      {"#<1,?>", "</sys/constant,<1,?>>", ""},
      {"#(f|g)", "</sys/constant,</sys/compose,/pt/f,/pt/g>>", ""},
      {"^?", "</sys/fetch,?>", ""},
      {"^key", "</sys/fetch,key>", ""},
      {"@lab", "</sys/out,lab>", ""},
      {"3", "</sys/selectl,3>", ""},
      {"12r", "</sys/selectr,12>", ""},
      {"12 r", "</sys/selectl,12>", "r"},
      {"4294967299", "</sys/selectl,3>", ""},
      {"2147483648r", "</sys/selectr,-2147483648>", ""},
      {"IF1 THEN f ELSE g END", "</sys/if,</sys/selectl,1>,/pt/f,/pt/g>", ""},
      {"EACHx", "<pt,EACHx>", ""},
      {"EACH_x END", "</sys/each,<pt,_x>>", ""},
      {"each", "<pt,each>", ""},
      {"EACH (* a (* b *) c *) f END", "</sys/each,/pt/f>", ""},
      {"EACH\n(* a\n b *)\n f\nEND ;", "</sys/each,/pt/f>", ";"},
      {"f )", "/pt/f", ")"},
  };
  for (auto& c : cases) {
    Outcome o = Expr(c.text);
    EXPECT_EQ(o.Ok, 1) << c.text;
    EXPECT_EQ(o.Shape, c.shape) << c.text;
    EXPECT_EQ(o.Rest, c.rest) << c.text;
    EXPECT_EQ(o.Printed, "") << c.text;
  }
}

TEST_F(ParserTest, FormNodesAreCountedReferences) {
  TextStream t("IF p THEN 1 ELSE [2r] END", Pt);
  Val v;
  // The text holds one IF and one right selector, so each count must rise by exactly one and fall
  // back when the value is released.
  uint16_t ifRefs = IfNode->Refs, selRefs = SelectrNode->Refs;
  ASSERT_EQ(ParseExpr(t.S, v), 1);
  EXPECT_EQ(IfNode->Refs, ifRefs + 1);
  EXPECT_EQ(SelectrNode->Refs, selRefs + 1);
  // The printer reads it back in source syntax.
  EXPECT_EQ(CaptureStdout([&] { PrintExpr(&v, 50); }), "IF /pt/p THEN 1 ELSE [2r] END");
  RepTag(v, BOTTOM);
  EXPECT_EQ(IfNode->Refs, ifRefs);
  EXPECT_EQ(SelectrNode->Refs, selRefs);
}

TEST_F(ParserTest, SelectorsParsedManyTimesKeepTheirNodeCounts) {
  uint16_t l = SelectlNode->Refs, r = SelectrNode->Refs;
  // The two selectors alternate, 35000 parses each. One reference lost or kept per parse would
  // shift a count by 35000, which a uint16_t cannot hide, as it comes round to the same value
  // after 65536.
  for (int i = 0; i < 70000; i++) {
    TextStream t(i % 2 ? "3" : "3r", Pt);
    Val v;
    ASSERT_EQ(ParseExpr(t.S, v), 1);
    RepTag(v, BOTTOM);
  }
  EXPECT_EQ(SelectlNode->Refs, l);
  EXPECT_EQ(SelectrNode->Refs, r);
}

TEST_F(ParserTest, ExpressionErrors) {
  const std::string in = " in /pt/%IMPORT";
  struct Case {
    const char* text;
    int line;
    const char* shown;
    int col;
    const char* msg;
  } cases[] = {
      {"IF p THEN f END", 1, "IF p THEN f END", 12, "'ELSE' or 'ELSIF' expected"},
      {"IF p THENx f", 1, "IF p THENx f", 5, "'THEN' expected"},
      {"IF p THEN f ELSIF q ELSE g END", 1, "IF p THEN f ELSIF q ELSE g END", 20, "'THEN' expected"},
      {"WHILE p f END", 1, "WHILE p f END", 8, "'DO' expected"},
      {"[3rx]", 1, "[3rx]", 3, "'' expected"},
      {"[f,]", 1, "[f,]", 3, "path expected"},
      {"[f g]", 1, "[f g]", 3, "']' expected"},
      {"[EACH f, g]", 1, "[EACH f, g]", 7, "'END' expected"},
      {"(f)", 1, "(f)", 0, "path expected"},
      {"f | | g", 1, "f | | g", 4, "path expected"},
      {"#)", 1, "#)", 1, "object expected"},
      {"^<1,2", 1, "", 0, "unfinished sequence"},
      {"#(f g)", 1, "#(f g)", 4, "')' expected"},
      {"EACH f\n  g END\n", 2, "  g END\n", 2, "'END' expected"},
      {"EACH f", 1, "", 0, "'END' expected"},
      {"", 0, "", 0, "path expected"},
  };
  for (auto& c : cases) {
    Outcome o = Expr(c.text);
    EXPECT_EQ(o.Ok, 0) << c.text;
    // The starting value is still there, so the failed parse did not touch its output; RunParse
    // has checked that the parts built so far were released.
    EXPECT_EQ(o.Shape, "42") << c.text;
    EXPECT_EQ(o.Printed, Report(in, c.line, c.shown, c.col, c.msg)) << c.text;
  }
}

TEST_F(ParserTest, ExhaustedListCellsFailWithoutInputErrorOrLeak) {
  const char* text = "IF p THEN f|3r ELSIF q THEN [g, #<1,2>] ELSE EACH h END END";
  const char* shape =
      "</sys/if,<pt,p>,</sys/compose,/pt/f,</sys/selectr,3>>,"
      "</sys/if,<pt,q>,</sys/construct,/pt/g,</sys/constant,<1,2>>>,</sys/each,/pt/h>>>";
  bool succeeded = false;
  int failures = 0;
  // Gives the parser one more free cell each round until the parse succeeds, so the failure moves
  // along from one allocation to the next. The bound of 60 ends the loop if success never comes.
  for (int room = 0; room < 60 && !succeeded; room++) {
    ErrorFlag = 0;
    ListCell* hold = nullptr;
    // Takes all free cells but room of them. The ceiling set next, at what the pools already use,
    // stops a new page from filling the gap.
    NewCells(&hold, int32_t(FreeListCount() - room));
    SetPoolCeiling(PoolBytesUsed());
    Outcome o = Expr(text);
    SetPoolCeiling(-1);
    // Released after Expr has taken both its censuses, so the held cells are missing from both
    // counts alike.
    DelLPtr(hold);
    if (o.Ok) {
      succeeded = true;
      EXPECT_EQ(o.Shape, shape);
      EXPECT_EQ(ErrorFlag, 0);
    } else {
      failures++;
      EXPECT_EQ(o.Shape, "42") << room;
      // The pool's message stands alone: running out of cells must not be reported as an input
      // error as well.
      EXPECT_EQ(o.Printed, "NO MORE LIST CELLS LEFT\n") << room;
      EXPECT_EQ(ErrorFlag, ErrListCells) << room;
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 10);  // every allocation along the way failed once
  ErrorFlag = 0;
}

// ---- definition files ----

TEST_F(ParserTest, DefinitionFiles) {
  // Comments and line ends may follow the semicolon, but a second definition there is an error, as
  // the next test shows.
  Outcome o = Def("DEF f AS EACH g END;\n(* the end *)\n", "f");
  EXPECT_EQ(o.Ok, 1);
  EXPECT_EQ(o.Shape, "</sys/each,/pt/g>");
  EXPECT_EQ(o.Printed, "");
  o = Def("(* first *) DEF\tf\nAS g ;", "f");
  EXPECT_EQ(o.Ok, 1);
  EXPECT_EQ(o.Shape, "/pt/g");
}

TEST_F(ParserTest, DefinitionFileErrors) {
  const std::string in = " in /pt/";
  struct Case {
    // The name the file is expected to define, which also ends the place given in the report, as
    // in " in /pt/f".
    const char* name;
    // The name must match in case and full length, so "abcdefgh" fails for "abcdefghij". It runs
    // on to a blank, which makes "f(*x*)" one wrong name. The caret for a wrong name stands just
    // after it, at column 5 for "DEF g AS f;".
    const char* text;
    int line;
    const char* shown;
    int col;
    const char* msg;
  } cases[] = {
      {"f", "", 0, "", 0, "DEF expected"},
      {"f", "(* only a comment *)\n", 1, "", 0, "DEF expected"},
      {"f", "DEFf AS g;", 1, "DEFf AS g;", 0, "DEF expected"},
      {"f", "DEF g AS f;", 1, "DEF g AS f;", 5, "Definition name wrong"},
      {"f", "DEF F AS g;", 1, "DEF F AS g;", 5, "Definition name wrong"},
      {"abcdefghij", "DEF abcdefgh AS g;", 1, "DEF abcdefgh AS g;", 12, "Definition name wrong"},
      {"f", "DEF f(*x*) AS g;", 1, "DEF f(*x*) AS g;", 10, "Definition name wrong"},
      {"f", "DEF", 1, "", 0, "Definition name wrong"},
      {"f", "DEF f g;", 1, "DEF f g;", 6, "AS expected"},
      {"f", "DEF f AS g h;", 1, "DEF f AS g h;", 11, "semicolon expected"},
      {"f", "DEF f AS g", 1, "", 0, "semicolon expected"},
      {"f", "DEF f AS g;\nDEF f AS h;\n", 2, "DEF f AS h;\n", 0, "end of file expected"},
      {"f", "DEF f AS EACH g;", 1, "DEF f AS EACH g;", 15, "'END' expected"},
  };
  for (auto& c : cases) {
    Outcome o = Def(c.text, c.name);
    EXPECT_EQ(o.Ok, 0) << c.text;
    EXPECT_EQ(o.Shape, "?") << c.text;
    EXPECT_EQ(o.Printed, Report(in + c.name, c.line, c.shown, c.col, c.msg)) << c.text;
  }
}

// ---- paths ----

TEST_F(ParserTest, Paths) {
  // Relative paths below start from /a/b, so "../c" gives <a,c> and "../../c" gives <c>.
  Node* b = Child(Child(RootNode, "a", NodeDir), "b", NodeDir);
  Child(b, "f", NodeFunc);
  Child(b, "sub", NodeDir);
  // A single name that exists gives its node, but a path of several names stays a list even if its
  // first part exists: "f/g" gives <a,b,f,g>. A lone dot is an ordinary name, while ".." ends by
  // itself, so "..x" leaves "x" unread.
  struct Case {
    const char* text;
    const char* shape;
    const char* rest;
  } cases[] = {
      {"/", "<>", ""},
      {"/ x", "<>", " x"},
      {"/a/b/f", "<a,b,f>", ""},
      {"/a/../c", "<c>", ""},
      {"..", "<a>", ""},
      {"../c", "<a,c>", ""},
      {"../../c", "<c>", ""},
      {"..x", "<a>", "x"},
      {"x/../y", "<a,b,y>", ""},
      {"f", "/a/b/f", ""},
      {"sub", "/a/b/sub", ""},
      {"f/g", "<a,b,f,g>", ""},
      {"./f", "<a,b,.,f>", ""},
      {"nosuch|g", "<a,b,nosuch>", "|g"},
      {"x#1;", "<a,b,x#1>", ";"},
      {"~=,", "<a,b,~=>", ","},
  };
  for (auto& c : cases) {
    Outcome o = Path(c.text, b);
    EXPECT_EQ(o.Ok, 1) << c.text;
    EXPECT_EQ(o.Shape, c.shape) << c.text;
    EXPECT_EQ(o.Rest, c.rest) << c.text;
  }
  // Parsing an unknown name must not add it to the directory.
  EXPECT_EQ(FindName(b, "nosuch"), nullptr);
}

TEST_F(ParserTest, PathErrors) {
  Node* b = Child(Child(RootNode, "a", NodeDir), "b", NodeDir);
  Child(b, "f", NodeFunc);
  // For too many ..'s the caret stands just past the one that would leave the root: "/a/../.."
  // climbs to the root with the first and fails after the second, at column 8.
  struct Case {
    const char* text;
    int col;
    const char* msg;
  } cases[] = {
      {"//", 1, "Invalid path name"},     {"/a/;", 3, "Invalid path name"},
      {"f/ g", 2, "Invalid path name"},     {"/a/(", 3, "Invalid path name"},
      {"/..", 3, "Too many ..'s."},       {"../../..", 8, "Too many ..'s."},
      {"/a/../..", 8, "Too many ..'s."},  {"(", 0, "path expected"},
      {",f", 0, "path expected"},
  };
  for (auto& c : cases) {
    Outcome o = Path(c.text, b);
    EXPECT_EQ(o.Ok, 0) << c.text;
    EXPECT_EQ(o.Shape, "42") << c.text;
    EXPECT_EQ(o.Printed, Report(" in /a/b/%IMPORT", 1, c.text, c.col, c.msg)) << c.text;
  }
  // ".." in the root itself
  Outcome o = Path("..", RootNode);
  EXPECT_EQ(o.Printed, Report(" in /%IMPORT", 1, "..", 2, "Too many ..'s."));
}

TEST_F(ParserTest, AnImportedNameGivesItsTargetShared) {
  Node* u = FreshDir();
  Node* imp = Child(u, "imp", NodeImport);
  // The path is absolute, so the stream needs no current directory.
  TextStream from("/m/x", nullptr);
  Val target;
  ASSERT_EQ(ParsePath(from.S, target), 1);
  // Once the local value is released, the import node holds the one reference to the list, which
  // the counts of 2 and 1 below build on.
  CopyObject(imp->Target, target);
  RepTag(target, BOTTOM);

  TextStream t("imp", u);
  Val v;
  ASSERT_EQ(ParsePath(t.S, v), 1);
  EXPECT_EQ(v.Tag, LIST);
  // The same first cell, not an equal copy: parsing an imported name allocates no list.
  EXPECT_EQ(v.List, imp->Target.List);
  EXPECT_EQ(imp->Target.List->Refs, 2);
  RepTag(v, BOTTOM);
  EXPECT_EQ(imp->Target.List->Refs, 1);
}

TEST_F(ParserTest, ASingleNameTakesAReferenceOnItsNode) {
  Node* f = FindName(Pt, "f");
  uint16_t refs = f->Refs;
  TextStream t("f", Pt);
  Val v;
  ASSERT_EQ(ParsePath(t.S, v), 1);
  EXPECT_EQ(v.Tag, NODE);
  EXPECT_EQ(v.NodePtr, f);
  EXPECT_EQ(f->Refs, refs + 1);
  RepTag(v, BOTTOM);
  EXPECT_EQ(f->Refs, refs);
}

// ---- import files ----

struct Imported {
  // Nonzero if reading ended at an error. A duplicate name or a refused import is reported but
  // leaves this 0, as the reader goes on.
  int16_t Stopped;
  std::string Printed;
};

Imported Import(Node* dir, const std::string& text) {
  TextStream t(text, dir);
  StrCell* stale = MakeString("stale");
  t.S.Name = stale;  // the reader must name the file %IMPORT whatever the stream held
  Imported r{};
  r.Printed = CaptureStdout([&] { r.Stopped = ParseImports(t.S, dir); });
  DelSPtr(stale);
  return r;
}

// An absent node and a node of another type give words of their own, so a failed comparison tells
// which it was.
std::string TargetOf(Node* dir, const char* name) {
  Node* n = FindName(dir, name);
  if (!n) return "absent";
  if (n->Type != NodeImport) return "type" + std::to_string(n->Type);
  return Shape(n->Target);
}

TEST_F(ParserTest, ImportsBindNamesToPathsElsewhere) {
  Node* u = FreshDir();
  Imported r = Import(u,
                      "(* arith *)\nFROM /math/arith IMPORT +, -;\nFROM / IMPORT top ;\n"
                      "FROM /nowhere/lib IMPORT z;");
  EXPECT_EQ(r.Stopped, 0);
  EXPECT_EQ(r.Printed, "");
  EXPECT_EQ(TargetOf(u, "+"), "<math,arith,+>");
  EXPECT_EQ(TargetOf(u, "-"), "<math,arith,->");
  EXPECT_EQ(TargetOf(u, "top"), "<top>");
  EXPECT_EQ(TargetOf(u, "z"), "<nowhere,lib,z>");
  // Using the imported names in an expression puts in their targets, not paths through the
  // importing directory.
  EXPECT_EQ(Expr("+ | -", u).Shape, "</sys/compose,<math,arith,+>,<math,arith,->>");
  // A target is not looked up while importing.
  EXPECT_EQ(FindName(RootNode, "nowhere"), nullptr);
}

TEST_F(ParserTest, ImportFromADirectoryNamedDirectly) {
  Node* u = FreshDir();
  Child(u, "lib", NodeDir);
  Imported r = Import(u, "FROM lib IMPORT k;");
  EXPECT_EQ(r.Printed, "");
  // A single existing name parses to a node, so the target has to be spelled out from the root:
  // for u5 it would be <u5,lib,k>.
  EXPECT_EQ(TargetOf(u, "k"), "<" + std::string(u->Name->Chars) + ",lib,k>");
}

TEST_F(ParserTest, EmptyImportFilesImportNothing) {
  for (const char* text : {"", "(* c *)\n  (* d (* e *) *)\n\n"}) {
    Node* u = FreshDir();
    Imported r = Import(u, text);
    EXPECT_EQ(r.Stopped, 0);
    EXPECT_EQ(r.Printed, "");
    EXPECT_EQ(u->Children, nullptr);
  }
}

TEST_F(ParserTest, ImportNamesEndAtBlankCommaSemicolonOrLineEndOnly) {
  Node* u = FreshDir();
  // The tab belongs to the first name and the comment to the second, because neither ends an
  // import name; the line end after "g(*c*)" does.
  Imported r = Import(u, "FROM /m IMPORT f\t;FROM /m IMPORT g(*c*)\n;");
  EXPECT_EQ(r.Printed, "");
  EXPECT_EQ(TargetOf(u, "f\t"), "<m,f\t>");
  EXPECT_EQ(TargetOf(u, "f"), "absent");
  EXPECT_EQ(TargetOf(u, "g(*c*)"), "<m,g(*c*)>");
}

TEST_F(ParserTest, ImportErrors) {
  struct Case {
    const char* text;
    int line;
    const char* shown;
    int col;
    const char* msg;
    int16_t stopped;
  } cases[] = {
      {"IMPORT f;", 1, "IMPORT f;", 0, "FROM expected", 1},
      {"FROM /m IMPORT a;\nFRM /n IMPORT b;", 2, "FRM /n IMPORT b;", 0, "FROM expected", 1},
      {"FROM /m(*c*)IMPORT f;", 1, "FROM /m(*c*)IMPORT f;", 8, "IMPORT expected", 1},
      {"FROM /m f;", 1, "FROM /m f;", 8, "IMPORT expected", 1},
      {"FROM (x) IMPORT f;", 1, "FROM (x) IMPORT f;", 5, "path expected", 1},
      {"FROM // IMPORT f;", 1, "FROM // IMPORT f;", 6, "Invalid path name", 1},
      {"FROM /m IMPORT ;", 1, "FROM /m IMPORT ;", 15, "function name expected", 1},
      {"FROM /m IMPORT a,;", 1, "FROM /m IMPORT a,;", 17, "function name expected", 1},
      {"FROM /m IMPORT a", 1, "", 0, "comma or semicolon expected", 1},
      {"FROM /m IMPORT a b;", 1, "FROM /m IMPORT a b;", 17, "comma or semicolon expected", 1},
      {"FROM /m IMPORT a, a;", 1, "FROM /m IMPORT a, a;", 19, "duplicate imported identifier", 0},
  };
  for (auto& c : cases) {
    // A fresh directory for each case, or the names bound by one would be duplicates in the next.
    Node* u = FreshDir();
    std::string where = " in /" + std::string(u->Name->Chars) + "/%IMPORT";
    Imported r = Import(u, c.text);
    EXPECT_EQ(r.Stopped, c.stopped) << c.text;
    EXPECT_EQ(r.Printed, Report(where, c.line, c.shown, c.col, c.msg)) << c.text;
  }
}

TEST_F(ParserTest, ImportsBeforeAStopStayAndDuplicatesKeepTheFirst) {
  Node* u = FreshDir();
  // Counted after the directory is made, so its own needs stay out of the difference.
  int64_t cells = FreeListCount();
  Imported r = Import(u, "FROM /m IMPORT a, a;\nFROM /n IMPORT a, b c;");
  EXPECT_EQ(r.Stopped, 1);
  EXPECT_EQ(TargetOf(u, "a"), "<m,a>");
  EXPECT_EQ(TargetOf(u, "b"), "<n,b>");
  // The targets <m,a> and <n,b> take two cells each.
  EXPECT_EQ(TargetOf(u, "c"), "absent");
  // Only the two targets hold cells; the import paths were released.
  EXPECT_EQ(cells - FreeListCount(), 4);
  size_t reports = 0;
  // The step past each match keeps find from returning the same one again.
  for (size_t p = 0; (p = r.Printed.find("Input error", p)) != std::string::npos; p++) reports++;
  EXPECT_EQ(reports, 3u);  // a twice, then the stop at c
}

TEST_F(ParserTest, ImportOverFunctionsAndDirectories) {
  Node* u = FreshDir();
  Node* used = Child(u, "used", NodeFunc);
  Node* idle = Child(u, "idle", NodeFunc);
  Node* dir = Child(u, "dir", NodeDir);
  Node* g = FindName(Pt, "g");
  uint16_t gRefs = g->Refs;
  // Gives idle a definition that holds a reference on g, so the test can see that replacing idle
  // releases it.
  idle->Def.Tag = NODE;  // a compiled definition naming /pt/g
  idle->Def.NodePtr = CopyNPtr(g);
  // Stands for an expression elsewhere that names used. This reference is what makes the import
  // refuse that node, while idle, which nothing refers to, may be replaced.
  Val holder;
  holder.Tag = NODE;
  holder.NodePtr = CopyNPtr(used);

  std::string where = " in /" + std::string(u->Name->Chars) + "/%IMPORT";
  std::string text = "FROM /m IMPORT used, idle, dir;";
  Imported r = Import(u, text);
  EXPECT_EQ(r.Stopped, 0);
  // One report, for used, with the caret just after the name at column 19. The directory is left
  // as it was without a message.
  EXPECT_EQ(r.Printed, Report(where, 1, text, 19, "identifies function elsewhere"));
  EXPECT_EQ(used->Type, NodeFunc);
  EXPECT_EQ(TargetOf(u, "idle"), "<m,idle>");
  EXPECT_EQ(idle->Def.Tag, BOTTOM);
  EXPECT_EQ(g->Refs, gRefs);
  EXPECT_EQ(dir->Type, NodeDir);
  RepTag(holder, BOTTOM);
}
}  // namespace
