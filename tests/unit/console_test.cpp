// Tab completion, and the manual's table of primitives against the
// registered built-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "defs/paths.h"
#include "interp/complete.h"
#include "support.h"

namespace {
using Words = std::vector<std::string>;

// A host directory with a definition file, a subdirectory, a name that
// cannot be typed and an import file, made the current directory.
struct CompletionWorld : ::testing::Test {
  std::string Dir;
  Node* SavedDir = nullptr;
  PathBuf SavedCwd;
  void SetUp() override {
    InitTestWorld();
    char tmpl[] = "/tmp/kelcompXXXXXX";
    Dir = mkdtemp(tmpl);
    for (const char* f : {"fact", "fib", "a b", "%IMPORT"}) std::ofstream(Dir + "/" + f) << "\n";
    mkdir((Dir + "/sub").c_str(), 0755);
    std::ofstream(Dir + "/sub/sq") << "\n";
    SavedDir = CurrentDir;
    GetCwd(SavedCwd);
    InitFile(Dir.c_str());
  }
  void TearDown() override {
    CurrentDir = SavedDir;
    // Out of the directory before it goes, so later tests have a working one.
    EXPECT_EQ(chdir(SavedCwd), 0);
    for (const char* f : {"fact", "fib", "a b", "%IMPORT", "sub/sq"}) unlink((Dir + "/" + f).c_str());
    rmdir((Dir + "/sub").c_str());
    rmdir(Dir.c_str());
  }
};

TEST_F(CompletionWorld, WhatFitsWhere) {
  struct Case {
    const char* Before;
    const char* Word;
    bool Continued;
    Words Want;
  } cases[] = {
      {"", "sh", false, {"show"}},
      {"  ", "d", false, {"del", "depth", "dir"}},
      {"show 1 ", "f", false, {}},  // an object comes before the colon
      {"show 1 : ", "f", false, {"fact", "fib"}},
      {"show <1,2> : [", "fa", false, {"fact"}},
      {"trace ", "o", false, {"off", "on"}},
      {"trace on ", "fi", false, {"fib"}},
      {"ed ", "%", false, {"%IMPORT"}},
      {"rm ", "s", false, {"sub/"}},
      {"del fact ", "f", false, {}},  // one name only
      {"depth ", "f", false, {}},
      {"", "E", true, {"EACH", "ELSE", "ELSIF", "END"}},
      {"", "fa", true, {"fact"}},  // a further line of a command takes names
      {"  1 : [", "fi", true, {"fib"}},
      {"show 1 : ", "sub/", false, {"sub/sq"}},
      {"show 1 : ", "sub/../fa", false, {"sub/../fact"}},
      {"show 1 : ", "/math/", false, {"/math/arith/", "/math/logic/"}},
      {"show 1 : ", "/math/arith/ad", false, {"/math/arith/add1"}},
      {"show 1 : ", "/sys/io", false, {"/sys/iota"}},
      // Nothing is above the root, however it is written.
      {"show 1 : ", "/../", false, {}},
      {"show 1 : ", "/../../x", false, {}},
      {"show 1 : ", "/sys/../../", false, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Completions(c.Before, c.Word, c.Continued), c.Want)
        << "before '" << c.Before << "', word '" << c.Word << "'";
}

TEST_F(CompletionWorld, TreeAndDiskNamesMeetOnce) {
  // /sys is a directory of the tree and, on Linux, of the host's root too.
  Words sys = Completions("show 1 : ", "/sy", false);
  EXPECT_EQ(std::count(sys.begin(), sys.end(), "/sys/"), 1);
  // A name imported into the directory is offered like a file's.
  std::ofstream(Dir + "/%IMPORT") << "FROM /sys IMPORT iota;\n";
  FlushDir(CurrentDir);
  ReadImports(CurrentDir);
  EXPECT_EQ(Completions("show 3 : ", "io", false), Words{"iota"});
  Words all = Completions("show 1 : ", "", false);
  EXPECT_EQ(std::count(all.begin(), all.end(), "a b"), 0) << "a name with a blank cannot be typed";
  EXPECT_EQ(std::count(all.begin(), all.end(), "%IMPORT"), 0);
}

TEST_F(CompletionWorld, LibraryDirectoriesOfferTheirPrimitivesOnly) {
  for (const char* dir : {"/sys/", "/math/arith/", "/math/logic/"}) {
    Words got = Completions("show 1 : ", dir, false);
    ASSERT_FALSE(got.empty()) << dir;
    for (const std::string& w : got) EXPECT_NE(w.back(), '/') << dir << ": " << w;
  }
  Words sys = Completions("show 1 : ", "/sys/", false);
  EXPECT_EQ(std::count(sys.begin(), sys.end(), "/sys/iota"), 1);
  EXPECT_EQ(Completions("show 1 : ", "/math/", false), (Words{"/math/arith/", "/math/logic/"}));
}

TEST_F(CompletionWorld, NamesOnlyLookedUpAreNotOffered) {
  for (const char* name : {"nosuch", "nosub/f"}) {
    TextStream t(name);
    Val v;
    ASSERT_EQ(ParsePath(t.S, v), 1);
    BindPath(v, NodeFunc);
    RepTag(v, BOTTOM);
  }
  EXPECT_EQ(Completions("show 1 : ", "nos", false), Words{});
  EXPECT_EQ(Completions("show 1 : ", "fa", false), Words{"fact"});
}

// The rows "name@directory@result" of the manual's table.
std::set<std::string> ManualRows(std::string& text) {
  std::ifstream in(KEL_SOURCE_DIR "/doc/kel.1");
  std::stringstream all;
  all << in.rdbuf();
  text = all.str();
  std::set<std::string> rows;
  std::istringstream lines(text);
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".TS") inTable = true;
    else if (line == ".TE") inTable = false;
    else if (inTable && line.find('@') != std::string::npos && line.rfind("\\f", 0) != 0 &&
             line.back() != ';') {
      size_t at = line.find('@'), at2 = line.find('@', at + 1);
      std::string name = line.substr(0, at);
      if (name == "\\-") name = "-";
      if (name.rfind("\\&", 0) == 0) name = name.substr(2);  // "=" alone would be a rule
      rows.insert(line.substr(at + 1, at2 - at - 1) + "/" + name);
    }
  }
  return rows;
}

TEST(Manual, EveryPrimitiveHasARowAndEveryRowAPrimitive) {
  InitTestWorld();
  std::string text;
  std::set<std::string> rows = ManualRows(text), registered;
  for (Node* dir : {ArithDir, LogicDir, SysDir}) {
    PathBuf path;
    NodeFilePath(dir, path);
    for (Node* n = dir->Children; n; n = n->Next) {
      if (!IsBuiltin(n)) continue;
      std::string name = StrText(n->Name);
      if (HandlerOf(n->Def.Code).Form) {
        size_t list = text.find("The forms are nodes");
        bool listed = text.find(name + ",", list) != std::string::npos ||
                      text.find(name + ".", list) != std::string::npos;
        EXPECT_TRUE(listed) << "form " << name;
        continue;
      }
      registered.insert(std::string(path) + "/" + name);
    }
  }
  EXPECT_EQ(rows, registered);
}
}  // namespace
