/*
 * Keeps the function tree: cells come from a page pool, hang under directories in sibling lists
 * linked by Next, and are found by name or created on demand. Path walking and built-in
 * registration both go through FindOrAddChild, so a name leads to one node per directory. InitNode
 * has to run first, because walks start at RootNode and registration needs the directories it
 * makes. FlushDir unloads definitions and returns unreferenced import cells to the pool.
 */
#include "tree/node.h"

#include <cstdio>

#include "interp/errors.h"
#include "storage/ceiling.h"

Node* RootNode = nullptr;
Node* SysDir = nullptr;
Node* ArithDir = nullptr;
Node* LogicDir = nullptr;
void (*ReadImportsHook)(Node* dir) = nullptr;
void (*DropCompiledHook)(Node* n) = nullptr;
int32_t TracedFuncs = 0;

namespace {
Node* NodeFreeList = nullptr;
int64_t PagesMade = 0;
Node* Unlinked = nullptr;

// The registry of built-in handlers; a node's CODE value holds an index.
// Its size is fixed by the tables of primitives, so it never allocates.
constexpr uint32_t MaxHandlers = 256;
Handler Handlers[MaxHandlers];
uint32_t HandlerCount = 0;

// The handler's index, or MaxHandlers when the registry is full.
uint32_t HandlerIndex(Handler h) {
  // Built-ins that share a function and differ only in param share one slot: registering one
  // function under three names with params 0, 1 and 2 adds a single entry.
  for (uint32_t i = 0; i < HandlerCount; i++)
    if (Handlers[i].Prim == h.Prim && Handlers[i].Form == h.Form) return i;
  if (HandlerCount == MaxHandlers) return MaxHandlers;
  Handlers[HandlerCount] = h;
  return HandlerCount++;
}

// FindOrAddChild for a name given as text.
Node* ChildNamed(Node* dir, const char* name) {
  StrCell* s = MakeString(name);
  Node* n = FindOrAddChild(dir, s);
  DelSPtr(s);
  return n;
}

Node* Register(Handler h, const char* name, Node* dir, int16_t param) {
  uint32_t index = HandlerIndex(h);
  if (index == MaxHandlers) {
    InternalError("RegisterBuiltin: too many handlers");
    return nullptr;
  }
  Node* n = ChildNamed(dir, name);
  if (!n) return nullptr;
  Val code;
  code.Tag = CODE;
  code.Code = BuiltinCode{index, param};
  SetDef(n, code);
  n->Type = NodeFunc;
  SetTrace(n, false);
  return n;
}

Node* AddDir(Node* parent, const char* name) {
  // A null parent passes straight through, so if /math cannot be made, ArithDir and LogicDir stay
  // null and nothing is dereferenced.
  if (!parent) return nullptr;
  Node* n = ChildNamed(parent, name);
  if (n) InitDir(n);
  return n;
}
}  // namespace

const Handler& HandlerOf(const BuiltinCode& code) { return Handlers[code.Handler]; }

int64_t NodePagesMade() { return PagesMade; }

int64_t NodeFreeListCount() {
  int64_t n = 0;
  for (Node* c = NodeFreeList; c; c = c->Next) n++;
  return n;
}

Node* UnlinkedImports() { return Unlinked; }

void SetDef(Node* n, const Val& def) {
  // The hook runs while Compiled and Def still hold the old values, since it has to find the
  // compiled form it frees.
  if (DropCompiledHook) DropCompiledHook(n);
  n->Compiled = nullptr;
  RepObject(n->Def, def);
}

void SetTrace(Node* n, bool on) {
  bool was = n->Flags & TraceBit;
  if (on == was) return;
  n->Flags = on ? (n->Flags | TraceBit) : (n->Flags & ~TraceBit);
  TracedFuncs += on ? 1 : -1;
}

Node* AllocNodePage() {
  auto* page = static_cast<Node*>(AllocPoolPage(sizeof(Node) * NodePageCells));
  if (!page) return nullptr;
  for (int i = 0; i < NodePageCells; i++) {
    new (&page[i]) Node{};
    // This one reference stands for the tree's own hold; FlushDir takes a higher count to mean
    // that a value still names the node.
    page[i].Refs = 1;
    page[i].Next = i == 0 ? nullptr : &page[i - 1];
  }
  PagesMade++;
  return &page[NodePageCells - 1];
}

// On exhaustion *head stays unchanged, which is how callers detect failure. A recycled cell keeps
// its old fields except Next, so callers set what they need.
void NewNode(Node** head) {
  if (!NodeFreeList) {
    NodeFreeList = AllocNodePage();
    if (!NodeFreeList) {
      ReportExhausted(ErrNodeCells);
      return;
    }
  }
  Node* n = NodeFreeList;
  NodeFreeList = n->Next;
  n->Next = *head;
  *head = n;
}

Node* CopyNPtr(Node* n) {
  if (!n) return n;
  // Refs has 16 bits: raising 65535 wraps to 0, which is reported.
  if (++n->Refs == 0) InternalError("CopyNPtr: too many refs");
  return n;
}

void ReleaseNPtr(Node* n) {
  if (n) n->Refs--;
}

Node* FindChild(Node* dir, StrCell* name) {
  if (!dir || dir->Type != NodeDir) return nullptr;
  for (Node* c = dir->Children; c; c = c->Next)
    if (StrCompare(c->Name, name) == 0) return c;
  return nullptr;
}

Node* FindOrAddChild(Node* dir, StrCell* name) {
  if (Node* c = FindChild(dir, name)) return c;
  Node* before = dir->Children;
  NewNode(&dir->Children);
  if (dir->Children == before) return nullptr;
  Node* n = dir->Children;
  n->Parent = dir;
  n->Name = CopySPtr(name);
  n->Type = NodeNew;
  return n;
}

void InitDir(Node* n) {
  // The type comes first because FindChild refuses anything but a directory, and the child list is
  // emptied before the hook can add imports to it.
  n->Type = NodeDir;
  n->Children = nullptr;
  if (ReadImportsHook) ReadImportsHook(n);
}

Node* WalkPath(ListCell* path, uint8_t type) {
  Node* cur = RootNode;
  for (ListCell* c = path; c; c = c->Next) {
    if (c->Val.Tag != STRING || cur->Type != NodeDir) return nullptr;
    Node* next = FindOrAddChild(cur, c->Val.String);
    if (!next) return nullptr;
    if (next->Type == NodeNew) {
      // For the path <a, b> and NodeFunc, a new a becomes a directory and a new b a function with
      // a BOTTOM definition; nodes that already have a type keep it.
      if (c->Next) {
        InitDir(next);
      } else {
        next->Type = type;
        if (type == NodeDir) {
          InitDir(next);
        } else if (type == NodeFunc) {
          SetTrace(next, false);
          SetDef(next, Val());
        }
      }
    }
    cur = next;
  }
  return cur;
}

void BindPath(Val& v, uint8_t type) {
  if (v.Tag != LIST) return;
  Node* n = WalkPath(v.List, type);
  if (!n) return;
  RepTag(v, NODE);
  v.NodePtr = CopyNPtr(n);
}

ListCell* NodePath(Node* n) {
  ListCell* list = nullptr;
  // Climbing from the node and adding at the front gives root-first order, so ArithDir yields
  // <math, arith>. The root contributes nothing, and its own path is the empty list.
  for (; n && n->Parent; n = n->Parent) {
    NewCells(&list, 1);
    if (ErrorFlag) break;
    list->Val.Tag = STRING;
    list->Val.String = CopySPtr(n->Name);
  }
  return list;
}

void FlushDir(Node* dir) {
  // slot points at the link that leads to c, so a removal rewrites that link and the loop goes on
  // without advancing.
  Node** slot = &dir->Children;
  while (Node* c = *slot) {
    switch (c->Type) {
      case NodeDir: break;
      case NodeFunc:
        if (c->Def.Tag != CODE) SetDef(c, Val());
        break;
      case NodeImport:
        // A trace mark goes with the cell, so that the count of traced
        // functions stays true.
        SetTrace(c, false);
        RepTag(c->Target, BOTTOM);
        *slot = c->Next;
        if (c->Refs > 1) {
          // A NODE value still names this import: the cell leaves the tree
          // but is not recycled under the value's feet. It keeps its name
          // for printing and names nothing that can be applied. It is kept
          // on a chain of its own so that it stays accounted for.
          c->Type = NodeNew;
          c->Next = Unlinked;
          Unlinked = c;
          continue;
        }
        DelSPtr(c->Name);
        c->Name = nullptr;
        c->Next = NodeFreeList;
        NodeFreeList = c;
        continue;
      default:
        printf("Invalid NodeType in node tree: %d\n", c->Type);
        break;
    }
    slot = &c->Next;
  }
}

Node* RegisterBuiltin(PrimHandler fn, const char* name, Node* dir, int16_t param) {
  return Register(Handler{fn, nullptr}, name, dir, param);
}

Node* RegisterBuiltin(FormHandler fn, const char* name, Node* dir, int16_t param) {
  return Register(Handler{nullptr, fn}, name, dir, param);
}

void RegisterTable(const BuiltinRow* rows, int count, Node* dir) {
  for (int i = 0; i < count; i++) RegisterBuiltin(rows[i].Fn, rows[i].Name, dir, int16_t(rows[i].Param));
}

void InitNode() {
  RootNode = nullptr;
  NewNode(&RootNode);
  if (!RootNode) return;
  // The null parent is what ends the climb in NodePath.
  RootNode->Parent = nullptr;
  RootNode->Type = NodeDir;
  RootNode->Name = MakeString("ROOT");
  RootNode->Children = nullptr;
  SysDir = AddDir(RootNode, "sys");
  Node* math = AddDir(RootNode, "math");
  ArithDir = AddDir(math, "arith");
  LogicDir = AddDir(math, "logic");
}
