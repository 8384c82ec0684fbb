// The function tree: node cells and their pool, reference counting of nodes,
// lookup and creation of nodes by name and by path, the registry of built-in
// handlers, registration of built-ins and the initial tree ROOT, /sys, /math,
// /math/arith and /math/logic.
#pragma once
#include <cstdint>

#include "storage/strings.h"
#include "storage/val.h"

enum NodeType : uint8_t {
  NodeNew = 0,
  NodeDir = 1,
  NodeFunc = 2,
  NodeImport = 3,
};

struct CompiledDef;

struct Node {
  Node* Next;
  Node* Parent;
  StrCell* Name;
  uint16_t Refs;
  uint8_t Type;
  uint8_t Flags;    // NodeFunc: bit 0 = trace
  Node* Children;   // NodeDir
  Val Def;          // NodeFunc: BOTTOM, CODE, or the compiled expression
  Val Target;       // NodeImport: the imported path
  CompiledDef* Compiled;  // NodeFunc: made from Def on first use (eval/compile.h)
};

constexpr uint8_t TraceBit = 1;
constexpr int NodePageCells = 128;

using PrimHandler = void (*)(Val& arg, int16_t param);
using FormHandler = void (*)(Val& arg, ListCell* funs);

// One registered handler: a primitive's or a form's.
struct Handler {
  PrimHandler Prim;
  FormHandler Form;
};
const Handler& HandlerOf(const BuiltinCode& code);

struct BuiltinRow {
  const char* Name;
  int8_t Param;
  PrimHandler Fn;
};

extern Node* RootNode;
extern Node* SysDir;
extern Node* ArithDir;
extern Node* LogicDir;

// Called by InitDir when a node becomes a directory; the definition files
// unit fills it with the reading of the directory's "%IMPORT" file.
extern void (*ReadImportsHook)(Node* dir);

// Frees a node's compiled definition, and makes the compiled forms that
// call a built-in whose definition is replaced stale; set by the evaluator
// (eval/compile.h).
extern void (*DropCompiledHook)(Node* n);

// The one way a function node's definition is replaced (BOTTOM unloads
// it): the compiled form made from the old one is dropped with it.
void SetDef(Node* n, const Val& def);

// Sets or clears a function's trace bit. TracedFuncs counts the bits set
// (never too low), so that evaluation knows when nothing is traced.
void SetTrace(Node* n, bool on);
extern int32_t TracedFuncs;

Node* AllocNodePage();
void NewNode(Node** head);
Node* CopyNPtr(Node* n);
void ReleaseNPtr(Node* n);
Node* FindChild(Node* dir, StrCell* name);
Node* FindOrAddChild(Node* dir, StrCell* name);
void InitDir(Node* n);
Node* WalkPath(ListCell* path, uint8_t type);
void BindPath(Val& v, uint8_t type);
ListCell* NodePath(Node* n);
void FlushDir(Node* dir);
Node* RegisterBuiltin(PrimHandler fn, const char* name, Node* dir, int16_t param);
Node* RegisterBuiltin(FormHandler fn, const char* name, Node* dir, int16_t param);
void RegisterTable(const BuiltinRow* rows, int count, Node* dir);
template <int N>
void RegisterTable(const BuiltinRow (&rows)[N], Node* dir) {
  RegisterTable(rows, N, dir);
}
void InitNode();

// Counts for tests: node pages made and cells on NodeFreeList.
int64_t NodePagesMade();
int64_t NodeFreeListCount();
// Import nodes that FlushDir took out of the tree while a NODE value still
// named them, chained through Next. They are never recycled.
Node* UnlinkedImports();

inline bool IsFunc(const Node* n) { return n && n->Type == NodeFunc; }
inline bool IsBuiltin(const Node* n) { return IsFunc(n) && n->Def.Tag == CODE; }
