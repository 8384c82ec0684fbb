// The file commands ed, rm, del and dir.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "defs/files.h"
#include "defs/paths.h"
#include "interp/commands.h"
#include "interp/errors.h"
#include "interp/exec.h"
#include "tree/node.h"

namespace {
void ReportFailure(const char* path) {
  CountReport();
  fprintf(stderr, "%s: %s\n", path, strerror(errno));
}

// ed or rm of the current directory's import file, then its re-reading.
void EditRmImports(int edit) {
  ChDirToCurrent();
  if (edit) {
    const char* args[] = {"%IMPORT"};
    ExecFile(EditorPath, args, 1);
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
  PathBuf path;
  bool ok = FunFilePath(f, path) != nullptr;
  RepTag(f, BOTTOM);
  if (!ok) return;
  if (edit) {
    ExecEdit(path);
  } else if (unlink(path) != 0) {
    ReportFailure(path);
  }
}

// The rest of the line is split into words, so that options and names
// reach the listing program one by one.
void DirCommand(InStream& s) {
  ChDirToCurrent();
  FillLine(s);
  WordList words;
  if (SplitWords(s.Pos, words)) ExecFile(DirProgram, words.Word, words.Count);
}
