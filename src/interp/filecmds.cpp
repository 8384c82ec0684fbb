// The file commands ed, rm, del and dir.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "defs/files.h"
#include "defs/paths.h"
#include "interp/commands.h"
#include "interp/exec.h"
#include "tree/node.h"

namespace {
void ReportFailure(const char* path) { fprintf(stderr, "%s: %s\n", path, strerror(errno)); }

// ed or rm of the current directory's import file, then its re-reading.
void EditRmImports(int edit) {
  ChDirToCurrent();
  if (edit) {
    ExecFile(EditorPath, "%IMPORT");
  } else if (unlink("%IMPORT") != 0) {
    ReportFailure("%IMPORT");
  }
  FlushDir(CurrentDir);
  ReadImports(CurrentDir);
}
}  // namespace

void EditRm(InStream& s, int edit) {
  SkipBlanks(s);
  if (MatchWord(s, "%IMPORT")) return EditRmImports(edit);
  Val f;
  if (!ParsePath(s, f)) return;
  BindPath(f, NodeFunc);
  if (f.Tag == NODE && f.NodePtr->Type == NodeFunc) SetDef(f.NodePtr, Val());
  std::string path;
  bool ok = FunFilePath(f, path);
  RepTag(f, BOTTOM);
  if (!ok) return;
  if (edit) {
    ExecEdit(path);
  } else if (unlink(path.c_str()) != 0) {
    ReportFailure(path.c_str());
  }
}

void DirCommand(InStream& s) {
  ChDirToCurrent();
  FillLine(s);
  ExecFile(DirProgram, s.Pos);
}
