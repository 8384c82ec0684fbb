#include "defs/paths.h"

#include "interp/errors.h"
#include "storage/strings.h"
#include "syntax/reader.h"
#include "tree/node.h"

const char PathDelims[] = " ,[]()|;/\t\n";
const char ImportDelims[] = " ,;\n";

namespace {
// The slot at the end of a list.
ListCell** EndOf(ListCell** slot) {
  while (*slot) slot = &(*slot)->Next;
  return slot;
}

// Appends a cell holding a new reference on the name at the slot.
// Returns the new end, or null when the pools ran out.
ListCell** AppendName(ListCell** tail, StrCell* name) {
  NewCells(tail, 1);
  if (ErrorFlag) return nullptr;
  (*tail)->Val.String = CopySPtr(name);
  if (ErrorFlag) return nullptr;
  (*tail)->Val.Tag = STRING;
  return &(*tail)->Next;
}

// The path of the stream's directory into *path, its end slot into *tail.
bool DirPath(InStream& s, ListCell** path, ListCell*** tail) {
  *path = NodePath(s.Dir);
  if (ErrorFlag) return false;
  *tail = EndOf(path);
  return true;
}

// A single name of the directory: its node, or an import's target path.
void NameValue(Node* n, Val& out) {
  if (n->Type == NodeImport) {
    RepObject(out, n->Target);
    return;
  }
  RepTag(out, NODE);
  out.NodePtr = CopyNPtr(n);
}

int16_t Fail(ListCell* path, Val& name) {
  DelLPtr(path);
  RepTag(name, BOTTOM);
  return 0;
}
}  // namespace

ListCell** DropLast(InStream& s, ListCell** slot) {
  if (!*slot) {
    InputError(s, "Too many ..'s.");
    return nullptr;
  }
  while ((*slot)->Next) slot = &(*slot)->Next;
  DelLPtr(*slot);
  *slot = nullptr;
  return slot;
}

int16_t ParsePath(InStream& s, Val& out) {
  ListCell* path = nullptr;
  ListCell** tail = &path;
  Val name;
  bool absolute = CurChar(s) == '/';
  if (!absolute) {
    if (MatchWord(s, "..")) {
      if (!DirPath(s, &path, &tail)) return Fail(path, name);
      tail = DropLast(s, &path);
      if (!tail) return Fail(path, name);
    } else {
      StrCell* str = ReadToken(s, name, PathDelims);
      if (!str) {
        if (!ErrorFlag) InputError(s, "path expected");
        return Fail(path, name);
      }
      if (CurChar(s) != '/') {
        if (Node* n = FindChild(s.Dir, str)) {
          NameValue(n, out);
          RepTag(name, BOTTOM);
          return 1;
        }
      }
      if (!DirPath(s, &path, &tail)) return Fail(path, name);
      tail = AppendName(tail, str);
      if (!tail) return Fail(path, name);
    }
  }
  while (MatchWord(s, "/")) {
    if (MatchWord(s, "..")) {
      tail = DropLast(s, &path);
      if (!tail) return Fail(path, name);
      continue;
    }
    StrCell* str = ReadToken(s, name, PathDelims);
    if (ErrorFlag) return Fail(path, name);
    if (str) {
      tail = AppendName(tail, str);
      if (!tail) return Fail(path, name);
      absolute = false;
      continue;
    }
    // A lone "/" names the root.
    if (absolute && CurChar(s) != '/') break;
    InputError(s, "Invalid path name");
    return Fail(path, name);
  }
  RepTag(name, BOTTOM);
  RepTag(out, LIST);
  out.List = path;
  return 1;
}

namespace {
// The list of names an import path stands for: a path value as it is, a
// directory or function named directly by its node's path.
ListCell* ImportBase(const Val& from) {
  if (from.Tag == NODE) return NodePath(from.NodePtr);
  return CopyLPtr(from.List);
}

// The target of an imported name: the import path followed by the name.
ListCell* ImportTarget(ListCell* base, StrCell* name) {
  ListCell* target = nullptr;
  ListCell** tail = &target;
  if (base) tail = CopySpine(&target, base);
  if (ErrorFlag) return nullptr;
  if (!AppendName(tail, name)) {
    DelLPtr(target);
    return nullptr;
  }
  return target;
}

// Binds one name of the directory to base/name, unless the name is taken.
void ImportName(InStream& s, Node* dir, ListCell* base, StrCell* name) {
  Node* n = FindChild(dir, name);
  if (n && n->Type == NodeImport) {
    InputError(s, "duplicate imported identifier");
    return;
  }
  if (n && n->Type == NodeFunc && n->Refs > 1) {
    InputError(s, "identifies function elsewhere");
    return;
  }
  if (n && n->Type == NodeDir) return;
  ListCell* target = ImportTarget(base, name);
  if (ErrorFlag) return;
  if (!n) n = FindOrAddChild(dir, name);
  if (!n) {
    DelLPtr(target);
    return;
  }
  if (n->Type == NodeFunc) SetDef(n, Val());
  n->Type = NodeImport;
  n->Target.Tag = LIST;
  n->Target.List = target;
}

// The names after "IMPORT", up to the ";". Returns 0 when reading stops.
int16_t ParseNames(InStream& s, Node* dir, ListCell* base) {
  Val name;
  for (;;) {
    SkipBlanks(s);
    StrCell* str = ReadToken(s, name, ImportDelims);
    if (!str) {
      if (!ErrorFlag) InputError(s, "function name expected");
      break;
    }
    ImportName(s, dir, base, str);
    if (ErrorFlag) break;
    SkipBlanks(s);
    if (MatchWord(s, ";")) {
      RepTag(name, BOTTOM);
      return 1;
    }
    if (!MatchWord(s, ",")) {
      InputError(s, "comma or semicolon expected");
      break;
    }
  }
  RepTag(name, BOTTOM);
  return 0;
}
}  // namespace

int16_t ParseImports(InStream& s, Node* dir) {
  s.Name = nullptr;
  Val from;
  int16_t stopped = 0;
  for (;;) {
    SkipBlanks(s);
    if (CurChar(s) == 0) break;
    stopped = 1;
    if (!MatchWord(s, "FROM")) {
      InputError(s, "FROM expected");
      break;
    }
    SkipBlanks(s);
    if (!ParsePath(s, from)) break;
    // The character after the path is its separator from "IMPORT".
    if (CurChar(s) != 0) s.Pos++;
    SkipBlanks(s);
    if (!MatchWord(s, "IMPORT")) {
      InputError(s, "IMPORT expected");
      break;
    }
    ListCell* base = ImportBase(from);
    if (ErrorFlag) {
      DelLPtr(base);
      break;
    }
    int16_t ok = ParseNames(s, dir, base);
    DelLPtr(base);
    if (!ok) break;
    stopped = 0;
  }
  RepTag(from, BOTTOM);
  return stopped;
}
