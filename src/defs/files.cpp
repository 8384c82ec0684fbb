#include "defs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "defs/parser.h"
#include "defs/paths.h"
#include "interp/console.h"
#include "interp/commands.h"
#include "interp/errors.h"
#include "interp/exec.h"
#include "storage/faults.h"
#include "storage/strings.h"
#include "syntax/stream.h"
#include "tree/node.h"

Node* CurrentDir = nullptr;
// The defaults where EDITOR and KELDIR are not set; the editor becomes the
// system's chosen `editor` at start-up when that is on PATH.
char EditorPath[65] = "vi";
char DirProgram[65] = "ls";

namespace {
PathBuf RememberedDir;

// The characters of a name that go into a file path: a directory's whole
// name, a function's first 8.
size_t PathChars(StrCell* name, bool isDir) {
  size_t len = size_t(StrLength(name));
  return isDir || len < FileNameChars ? len : FileNameChars;
}

// Writes "/" and the first k characters of a name at `at`; the byte after
// them is left as it was.
void PutName(char* at, StrCell* name, size_t k) {
  char kept = at[1 + k];
  *at = '/';
  StrCursor cur;
  StrOpen(cur, &name);
  StrRead(cur, at + 1, int(k + 1));
  at[1 + k] = kept;
}
}  // namespace

void ForgetDirCache() { RememberedDir[0] = 0; }

char* NodeFilePath(Node* n, PathBuf& path) {
  // Measure first and give up as soon as the names cannot fit (each is
  // judged whole, before a function's name is cut), so that a node deep in
  // a long chain costs no more than the limit allows; then write the names
  // from the end of the path backwards.
  size_t judged = 0, written = 0;
  for (Node* c = n; c && c->Parent; c = c->Parent) {
    judged += 1 + size_t(StrLength(c->Name));
    if (judged > MaxFilePath) return nullptr;
    written += 1 + PathChars(c->Name, c->Type == NodeDir);
  }
  char* pos = path + written;
  *pos = 0;
  for (Node* c = n; c && c->Parent; c = c->Parent) {
    size_t k = PathChars(c->Name, c->Type == NodeDir);
    pos -= 1 + k;
    PutName(pos, c->Name, k);
  }
  return path + written;
}

void ChDirToCurrent() {
  ForgetDirCache();
  PathBuf path;
  if (!NodeFilePath(CurrentDir, path)) return;
  if (chdir(path[0] ? path : "/") != 0) return;
}

bool GetCwd(PathBuf& cwd) {
  if (getcwd(cwd, sizeof cwd)) return true;
  cwd[0] = 0;
  return false;
}

bool StartDirNamed() {
  PathBuf cwd;
  if (GetCwd(cwd)) return true;
  int err = errno;
  if (err == ERANGE || err == ENAMETOOLONG)
    fprintf(stderr, "kel: the working directory cannot be named: its path is longer than %zu characters\n",
            MaxFilePath);
  else
    fprintf(stderr, "kel: the working directory cannot be named: %s\n", strerror(err));
  return false;
}

void GetEnvSetting(const char* var, char (&setting)[65]) {
  const char* value = getenv(var);
  if (!value) return;
  if (strlen(value) < sizeof setting) {
    strcpy(setting, value);
    return;
  }
  CountReport();
  fprintf(stderr, "Error: %s in enviroment is longer than %d\n", var, 62);
}

namespace {
bool OnPath(const char* program) {
  const char* path = getenv("PATH");
  if (!path) return false;
  for (const char* p = path;; p++) {
    const char* end = strchrnul(p, ':');
    PathBuf file;
    int n = end == p ? snprintf(file, sizeof file, "./%s", program)
                     : snprintf(file, sizeof file, "%.*s/%s", int(end - p), p, program);
    if (n > 0 && size_t(n) < sizeof file && access(file, X_OK) == 0) return true;
    if (!*end) return false;
    p = end;
  }
}
}  // namespace

bool InitFile(const char* cwd) {
  if (OnPath("editor")) strcpy(EditorPath, "editor");
  // VISUAL before EDITOR, as the other programs of the system choose.
  GetEnvSetting("EDITOR", EditorPath);
  GetEnvSetting("VISUAL", EditorPath);
  GetEnvSetting("KELDIR", DirProgram);
  CurrentDir = RootNode;
  if (!*cwd) return false;
  // The host path is mapped to the tree name by name, so that names holding
  // blanks, commas or brackets are kept whole.
  ListCell* path = nullptr;
  ListCell** tail = &path;
  PathBuf name;
  for (const char* p = cwd; *p && !ErrorFlag;) {
    size_t len = strcspn(p, "/");
    if (len > 0) {
      memcpy(name, p, len);
      name[len] = 0;
      NewCells(tail, 1);
      if (ErrorFlag) break;
      (*tail)->Val.Tag = STRING;
      (*tail)->Val.String = MakeString(name);
      tail = &(*tail)->Next;
    }
    p += len;
    if (*p) p++;
  }
  Node* dir = ErrorFlag ? nullptr : WalkPath(path, NodeDir);
  DelLPtr(path);
  // A start directory that is not a directory of the tree (cells ran out,
  // or a name on its path is a function's) leaves no directory to work in:
  // the root in its place would be acted on instead.
  if (!dir || dir->Type != NodeDir) return false;
  CurrentDir = dir;
  return true;
}

char* FunFilePath(const Val& f, PathBuf& path) {
  if (f.Tag == NODE) return NodeFilePath(f.NodePtr, path);
  if (f.Tag != LIST) return nullptr;
  char* end = path;
  *end = 0;
  for (ListCell* c = f.List; c; c = c->Next) {
    if (c->Val.Tag != STRING) return nullptr;
    StrCell* name = c->Val.String;
    if (size_t(end - path) + 1 + size_t(StrLength(name)) > MaxFilePath) return nullptr;
    size_t k = PathChars(name, c->Next != nullptr);
    PutName(end, name, k);
    end += 1 + k;
    *end = 0;
  }
  return end;
}

const char* ChDir(const char* path) {
  const char* slash = strrchr(path, '/');
  if (!slash) return nullptr;
  PathBuf dir;
  size_t len = slash == path ? 1 : size_t(slash - path);
  memcpy(dir, path, len);
  dir[len] = 0;
  if (strcmp(dir, RememberedDir) != 0) {
    if (chdir(dir) != 0) return nullptr;
    memcpy(RememberedDir, dir, len + 1);
  }
  return slash + 1;
}

FILE* OpenInDir(const char* path) {
  const char* name = ChDir(path);
  if (!name) return nullptr;
  // Non-blocking, so that opening a FIFO returns at once; only a regular
  // file is read, and reading one never blocks.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* file = InjectFault(HostAlloc) ? nullptr : fdopen(fd, "r");
  if (!file) {
    close(fd);
    HostMemoryError();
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
bool WantsEdit(const char* path) {
  // The answer is the next line typed, never the tail of a long command line.
  DiscardLine(CmdStream);
  printf("Do you wish to edit %s ? ", path);
  // A batch run has nobody to ask: the answer is no, and nothing is read.
  if (Unattended) {
    printf("n\n");
    return false;
  }
  for (;;) {
    fflush(stdout);
    char line[256];
    if (!ReadAnswer(line, sizeof line)) return false;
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
  PathBuf path;
  if (!FunFilePath(f, path)) {
    DefError(f, "invalid name for function");
    return;
  }
  if (f.Tag != NODE || !IsFunc(f.NodePtr)) return;
  Node* fn = f.NodePtr;
  for (;;) {
    FILE* file = OpenInDir(path);
    if (!file) return;
    if (ParseDefFile(file, fn)) return;
    // Memory that ran out says nothing about the file: no editing offered.
    if (ErrorFlag || !WantsEdit(path)) return;
    ExecEdit(path);
  }
}

void ReadImports(Node* dir) {
  PathBuf path;
  char* end = NodeFilePath(dir, path);
  if (!end || size_t(end - path) + 8 > MaxFilePath) return;
  strcpy(end, "/%IMPORT");
  FILE* file = OpenInDir(path);
  if (!file) return;
  InStream s;
  OpenStream(s, dir, file);
  s.Name = nullptr;
  ParseImports(s, dir);
  fclose(file);
}

void ExecEdit(const char* path) {
  const char* name = ChDir(path);
  if (!name) return;
  const char* args[] = {name};
  ExecFile(EditorPath, args, 1);
}
