// The function tree: walking and binding paths, node paths, registration
// and the flushing of a directory.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "defs/formprint.h"
#include "interp/errors.h"
#include "storage/strings.h"
#include "support.h"
#include "tree/node.h"

namespace {
struct Tree {
  Tree() { InitTestWorld(); }
};

ListCell* Path(std::vector<std::string> names) {
  ListCell* head = nullptr;
  ListCell** tail = &head;
  for (auto& n : names) {
    NewCells(tail, 1);
    (*tail)->Val.Tag = STRING;
    (*tail)->Val.String = MakeString(n.c_str());
    tail = &(*tail)->Next;
  }
  return head;
}

std::string PathText(Node* n) { return CaptureStdout([&] { OutNode(n); }); }

void Prim(Val&, int16_t) {}

// The child of dir by that name, made when missing.
Node* Child(Node* dir, const char* name, bool add) {
  StrCell* s = MakeString(name);
  Node* n = add ? FindOrAddChild(dir, s) : FindChild(dir, s);
  DelSPtr(s);
  return n;
}

Node* Import(Node* dir, const char* name, std::vector<std::string> target) {
  Node* n = Child(dir, name, true);
  n->Type = NodeImport;
  n->Target.Tag = LIST;
  n->Target.List = Path(target);
  return n;
}
}  // namespace

TEST(Tree, WalkCreatesDirectoriesAndAFunctionAtTheEnd) {
  Tree t;
  ListCell* p = Path({"wa", "wb", "wc"});
  Node* c = WalkPath(p, NodeFunc);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Type, NodeFunc);
  EXPECT_EQ(c->Flags, 0);
  EXPECT_EQ(c->Def.Tag, BOTTOM);
  EXPECT_EQ(c->Parent->Type, NodeDir);
  EXPECT_EQ(c->Parent->Parent->Type, NodeDir);
  EXPECT_EQ(PathText(c), "/wa/wb/wc");
  // walking again finds the same nodes; a directory keeps its type
  EXPECT_EQ(WalkPath(p, NodeDir), c);
  ListCell* sys = Path({"sys"});
  EXPECT_EQ(WalkPath(sys, NodeFunc), SysDir);
  EXPECT_EQ(WalkPath(nullptr, NodeFunc), RootNode);
  DelLPtr(p);
  DelLPtr(sys);
}

TEST(Tree, NoChildUnderAFunction) {
  Tree t;
  // A directory of its own: the library's + must stay for the tests run later.
  ListCell* dirPath = Path({"nochild"});
  Node* dir = WalkPath(dirPath, NodeDir);
  DelLPtr(dirPath);
  Node* plus = RegisterBuiltin(Prim, "+", dir, 0);
  ListCell* p = Path({"nochild", "+", "x"});
  EXPECT_EQ(WalkPath(p, NodeFunc), nullptr);
  EXPECT_EQ(plus->Type, NodeFunc);
  EXPECT_EQ(plus->Def.Tag, CODE);
  DelLPtr(p);
}

TEST(Tree, BindPathRewritesTheValueInPlace) {
  Tree t;
  Val v;
  v.Tag = LIST;
  v.List = Path({"bp", "f"});
  BindPath(v, NodeFunc);
  ASSERT_EQ(v.Tag, NODE);
  Node* f = v.NodePtr;
  EXPECT_EQ(f->Refs, 2);
  BindPath(v, NodeFunc);  // already bound: unchanged
  EXPECT_EQ(v.NodePtr, f);
  RepTag(v, BOTTOM);
  EXPECT_EQ(f->Refs, 1);
  // an element that is not a string leaves the value unbound
  Val bad;
  bad.Tag = LIST;
  bad.List = nullptr;
  NewCells(&bad.List, 1);
  bad.List->Val.Tag = INT;
  BindPath(bad, NodeFunc);
  EXPECT_EQ(bad.Tag, LIST);
  RepTag(bad, BOTTOM);
}

TEST(Tree, StartDirectoryMustBeADirectoryOfTheTree) {
  Tree t;
  Node* saved = CurrentDir;
  struct {
    const char* Cwd;
    bool Taken;
    Node* Dir;
  } cases[] = {
      {"/", true, RootNode},
      {"/math/arith", true, ArithDir},
      // a function on the way, or at the end, is no directory to work in
      {"/sys/id", false, nullptr},
      {"/sys/id/below", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InitFile(c.Cwd), c.Taken) << c.Cwd;
    if (c.Taken) {
      EXPECT_EQ(CurrentDir, c.Dir) << c.Cwd;
    }
  }
  CurrentDir = saved;
}

TEST(Tree, NodePathOfRootIsEmpty) {
  Tree t;
  EXPECT_EQ(NodePath(RootNode), nullptr);
  ListCell* p = NodePath(ArithDir);
  ASSERT_EQ(ListLength(p), 2);
  EXPECT_EQ(StrText(p->Val.String), "math");
  DelLPtr(p);
  EXPECT_EQ(PathText(RootNode), "");
}

TEST(Tree, RegistrationKeepsTheLastAndWidensTheParameter) {
  Tree t;
  // A directory of its own: /sys must hold only the library's primitives
  // for the tests run later.
  ListCell* dirPath = Path({"regtable"});
  Node* dir = WalkPath(dirPath, NodeDir);
  DelLPtr(dirPath);
  static const BuiltinRow rows[] = {{"rsum", 3, Prim}, {"rsum", int8_t(255), Prim}};
  RegisterTable(rows, 2, dir);
  Node* n = Child(dir, "rsum", false);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Def.Code.Param, -1);
  EXPECT_NE(HandlerOf(n->Def.Code).Prim, nullptr);
}

TEST(Tree, FlushDirForgetsDefinitionsAndDropsImports) {
  Tree t;
  ListCell* dirPath = Path({"fl"});
  Node* dir = WalkPath(dirPath, NodeDir);
  DelLPtr(dirPath);
  Node* prim = RegisterBuiltin(Prim, "keep", dir, 0);
  Node* user = Child(dir, "user", true);
  user->Type = NodeFunc;
  user->Def.Tag = INT;
  Import(dir, "imp", {"sys", "id"});
  Node* held = Import(dir, "held", {"sys", "tl"});
  Val ref;
  ref.Tag = NODE;
  ref.NodePtr = CopyNPtr(held);
  ASSERT_NE(Child(dir, "odd", true), nullptr);  // left NodeNew
  std::string out = CaptureStdout([&] { FlushDir(dir); });
  EXPECT_EQ(out, "Invalid NodeType in node tree: 0\n");
  EXPECT_EQ(prim->Def.Tag, CODE);
  EXPECT_EQ(user->Def.Tag, BOTTOM);
  EXPECT_EQ(Child(dir, "imp", false), nullptr);
  EXPECT_EQ(Child(dir, "held", false), nullptr);
  // the node still named by a value is not recycled and still prints
  EXPECT_EQ(PathText(ref.NodePtr), "/fl/held");
  RepTag(ref, BOTTOM);
}

// File paths are built in a fixed buffer: directories whole, functions cut
// to 8 characters, and a path of 4095 characters is the longest there is.
TEST(Tree, FilePathsOfNodesAndOfPathValues) {
  Tree t;
  std::string dir4092(4092, 'd'), fn4094(4094, 'f');
  struct Case {
    std::vector<std::string> Names;
    std::optional<std::string> Want;  // none: no file path
  } cases[] = {
      {{"fpdirectoryname", "verylongname"}, "/fpdirectoryname/verylong"},
      {{"fpa", "fpb", "g"}, "/fpa/fpb/g"},
      {{fn4094}, "/ffffffff"},
      {{fn4094 + "f"}, std::nullopt},
      {{dir4092, "g"}, "/" + dir4092 + "/g"},
      {{dir4092 + "d", "g"}, std::nullopt},
  };
  for (const Case& c : cases) {
    Val path;
    path.Tag = LIST;
    path.List = Path(c.Names);
    PathBuf byValue, byNode;
    char* end = FunFilePath(path, byValue);
    ASSERT_EQ(end != nullptr, c.Want.has_value()) << c.Names.back().size();
    if (end) {
      EXPECT_EQ(std::string(byValue), *c.Want);
      EXPECT_EQ(size_t(end - byValue), c.Want->size());
    }
    Node* n = WalkPath(path.List, NodeFunc);
    ASSERT_NE(n, nullptr);
    end = NodeFilePath(n, byNode);
    ASSERT_EQ(end != nullptr, c.Want.has_value()) << c.Names.back().size();
    if (end) {
      EXPECT_EQ(std::string(byNode), *c.Want);
    }
    RepTag(path, BOTTOM);
  }
  PathBuf root;
  EXPECT_EQ(NodeFilePath(RootNode, root), root);
  EXPECT_STREQ(root, "");
}
