#include "defs/files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interp/errors.h"
#include "storage/strings.h"
#include "tree/node.h"

Node* CurrentDir = nullptr;
char EditorPath[65] = "c:ed.exe";
char DirProgram[65] = "c:dir.exe";

namespace {
std::string RememberedDir;

std::string NameText(StrCell* s) {
  std::string out;
  StrCursor cur;
  StrOpen(cur, &s);
  char buf[256];
  while (StrRead(cur, buf, sizeof buf)) out += buf;
  return out;
}

// Appends "/" and a name, a function's cut to its first 8 characters;
// fails when the path would pass the host's limit.
bool AppendName(std::string& path, const std::string& name, bool isDir) {
  if (path.size() + 1 + name.size() > MaxFilePath) return false;
  path += '/';
  path += isDir ? name : name.substr(0, FileNameChars);
  return true;
}
}  // namespace

void ForgetDirCache() { RememberedDir.clear(); }

bool NodeFilePath(Node* n, std::string& path) {
  if (!n || !n->Parent) {
    path.clear();
    return true;
  }
  if (!NodeFilePath(n->Parent, path)) return false;
  return AppendName(path, NameText(n->Name), n->Type == NodeDir);
}

void ChDirToCurrent() {
  std::string path;
  if (!NodeFilePath(CurrentDir, path)) return;
  if (chdir(path.empty() ? "/" : path.c_str()) != 0) return;
}

std::string GetCwd() {
  std::string out;
  if (char* cwd = getcwd(nullptr, 0)) {
    out = cwd;
    free(cwd);
  }
  return out;
}

void GetEnvSetting(const char* var, char (&setting)[65]) {
  const char* value = getenv(var);
  if (!value) return;
  if (strlen(value) < sizeof setting) {
    strcpy(setting, value);
    return;
  }
  fprintf(stderr, "Error: %s in enviroment is longer than %d\n", var, 62);
}

void InitFile(const std::string& cwd) {
  GetEnvSetting("EDITOR", EditorPath);
  GetEnvSetting("KELDIR", DirProgram);
  CurrentDir = RootNode;
  if (cwd.empty()) return;
  // The host path is mapped to the tree name by name, so that names holding
  // blanks, commas or brackets are kept whole.
  ListCell* path = nullptr;
  ListCell** tail = &path;
  size_t start = 0;
  while (start < cwd.size()) {
    size_t end = cwd.find('/', start);
    if (end == std::string::npos) end = cwd.size();
    if (end > start) {
      NewCells(tail, 1);
      if (ErrorFlag) break;
      (*tail)->Val.Tag = STRING;
      (*tail)->Val.String = MakeString(cwd.substr(start, end - start).c_str());
      tail = &(*tail)->Next;
    }
    start = end + 1;
  }
  if (!ErrorFlag)
    if (Node* n = WalkPath(path, NodeDir); n && n->Type == NodeDir) CurrentDir = n;
  DelLPtr(path);
}
