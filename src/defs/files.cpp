#include "defs/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "defs/parser.h"
#include "defs/paths.h"
#include "interp/errors.h"
#include "interp/exec.h"
#include "syntax/stream.h"
#include "storage/strings.h"
#include "tree/node.h"

Node* CurrentDir = nullptr;
char EditorPath[65] = "c:ed.exe";
char DirProgram[65] = "c:dir.exe";

namespace {
std::string RememberedDir;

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
  // Walk up first and give up as soon as the names cannot fit (each is
  // judged whole, before a function's name is cut), so that a node deep in
  // a long chain costs no more than the limit allows.
  struct Part {
    std::string Name;
    bool IsDir;
  };
  std::vector<Part> parts;
  size_t length = 0;
  for (; n && n->Parent; n = n->Parent) {
    parts.push_back({StrText(n->Name), n->Type == NodeDir});
    length += 1 + parts.back().Name.size();
    if (length > MaxFilePath) return false;
  }
  path.clear();
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) AppendName(path, it->Name, it->IsDir);
  return true;
}

void ChDirToCurrent() {
  ForgetDirCache();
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

bool FunFilePath(const Val& f, std::string& path) {
  if (f.Tag == NODE) return NodeFilePath(f.NodePtr, path);
  if (f.Tag != LIST) return false;
  path.clear();
  for (ListCell* c = f.List; c; c = c->Next) {
    if (c->Val.Tag != STRING) return false;
    if (!AppendName(path, StrText(c->Val.String), c->Next != nullptr)) return false;
  }
  return true;
}

bool ChDir(const std::string& path, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  if (dir != RememberedDir) {
    if (chdir(dir.c_str()) != 0) return false;
    RememberedDir = dir;
  }
  name = path.substr(slash + 1);
  return true;
}

FILE* OpenInDir(const std::string& path, const char* mode) {
  std::string name;
  if (!ChDir(path, name)) return nullptr;
  FILE* file = fopen(name.c_str(), mode);
  // A directory opens for reading on Linux but is no definition file.
  struct stat st;
  if (file && (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))) {
    fclose(file);
    return nullptr;
  }
  return file;
}

namespace {
// Parses a function's definition file once; true when it parsed.
bool ParseDefFile(FILE* file, Node* fn) {
  InStream s;
  OpenStream(s, fn->Parent, file);
  Val def;
  int16_t ok = ParseDef(s, fn->Name, def);
  fclose(file);
  if (ok) SetDef(fn, def);
  RepTag(def, BOTTOM);
  return ok != 0;
}

// Asks whether to edit; true for y, false for n or the end of input.
bool WantsEdit(const std::string& path) {
  printf("Do you wish to edit %s ? ", path.c_str());
  for (;;) {
    fflush(stdout);
    char line[256];
    if (!fgets(line, sizeof line, stdin)) return false;
    char answer = line[0];
    // only the first character counts: drop the rest of a long line
    while (!strchr(line, '\n') && fgets(line, sizeof line, stdin)) {
    }
    if (answer == 'y') return true;
    if (answer == 'n') return false;
    printf("Respond with y or n\n");
  }
}
}  // namespace

void LoadDef(const Val& f) {
  std::string path;
  if (!FunFilePath(f, path)) {
    DefError(f, "invalid name for function");
    return;
  }
  if (f.Tag != NODE || !IsFunc(f.NodePtr)) return;
  Node* fn = f.NodePtr;
  for (;;) {
    FILE* file = OpenInDir(path, "r");
    if (!file) return;
    if (ParseDefFile(file, fn)) return;
    if (!WantsEdit(path)) return;
    ExecEdit(path);
  }
}

void ReadImports(Node* dir) {
  std::string path;
  if (!NodeFilePath(dir, path) || path.size() + 8 > MaxFilePath) return;
  path += "/%IMPORT";
  FILE* file = OpenInDir(path, "r");
  if (!file) return;
  InStream s;
  OpenStream(s, dir, file);
  s.Name = nullptr;
  ParseImports(s, dir);
  fclose(file);
}

void ExecEdit(const std::string& path) {
  std::string name;
  if (!ChDir(path, name)) return;
  ExecFile(EditorPath, name.c_str());
}
