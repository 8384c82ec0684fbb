#include "interp/accounting.h"

#ifdef KEL_FAULTS
#include <cstdio>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "storage/faults.h"
#include "storage/pool.h"
#include "storage/strings.h"
#include "storage/val.h"
#include "tree/node.h"

namespace {
// Cells in use as the free lists see them: the cells carved and still
// mapped, less those free or not yet handed out. The list and string pools
// also keep a count of their own (ListCellsInUse, StrCellsInUse); both
// figures are checked, so that a cell freed twice or lost shows in either.
int64_t ListCellsHeld() { return ListPoolState().Cells - FreeListCount(); }
int64_t StrCellsHeld() { return StrPoolState().Cells - StrFreeListCount(); }
int64_t NodeCellsInUse() { return NodePagesMade() * NodePageCells - NodeFreeListCount(); }

// One holder's reference: a value, or the Next link of a list cell.
struct Ref {
  const Val* V;
  ListCell* Cell;
};

int Commands = 0;  // commands run before this check; 0 is start-up

struct Census {
  std::unordered_map<ListCell*, uint32_t> Lists;
  std::unordered_map<StrCell*, uint32_t> Strs;
  std::unordered_map<Node*, uint32_t> Named;  // references from NODE values
  std::unordered_set<Node*> Held;             // the tree's own nodes
  std::vector<Ref> Work;
  int64_t StrCells = 0;
  int Faults = 0;
};

void Fault(Census& c, const char* what, const void* p, unsigned refs, unsigned found) {
  if (++c.Faults <= 8)
    fprintf(stderr, "cell accounting after command %d: %s %p has %u references, %u found\n",
            Commands, what, p, refs, found);
}

void Str(Census& c, StrCell* s) {
  if (!s || ++c.Strs[s] > 1) return;
  for (; s; s = s->Next) c.StrCells++;
}

void Cell(Census& c, ListCell* p) {
  if (p && ++c.Lists[p] == 1) {
    c.Work.push_back({&p->Val, nullptr});
    c.Work.push_back({nullptr, p->Next});
  }
}

void Drain(Census& c) {
  while (!c.Work.empty()) {
    Ref r = c.Work.back();
    c.Work.pop_back();
    if (!r.V) {
      Cell(c, r.Cell);
      continue;
    }
    switch (r.V->Tag) {
      case LIST: Cell(c, r.V->List); break;
      case STRING: Str(c, r.V->String); break;
      case NODE:
        if (r.V->NodePtr) c.Named[r.V->NodePtr]++;
        break;
      default: break;
    }
  }
}

// A node of the tree or of the unlinked chain, and what it holds.
void Hold(Census& c, Node* n) {
  c.Held.insert(n);
  Str(c, n->Name);
  if (n->Type == NodeFunc && n->Def.Tag != CODE) c.Work.push_back({&n->Def, nullptr});
  if (n->Type == NodeImport) c.Work.push_back({&n->Target, nullptr});
}

void Gather(Census& c) {
  std::vector<Node*> dirs;
  if (RootNode) {
    Hold(c, RootNode);
    dirs.push_back(RootNode);
  }
  while (!dirs.empty()) {
    Node* d = dirs.back();
    dirs.pop_back();
    for (Node* n = d->Children; n; n = n->Next) {
      Hold(c, n);
      if (n->Type == NodeDir) dirs.push_back(n);
    }
  }
  for (Node* n = UnlinkedImports(); n; n = n->Next) Hold(c, n);
  for (StrCell* s : CharStrings) Str(c, s);
  Drain(c);
}

void Compare(Census& c) {
  for (auto [p, found] : c.Lists)
    if (p->Refs != found) Fault(c, "list cell", p, p->Refs, found);
  for (auto [s, found] : c.Strs)
    if (StrRefs(s) != found) Fault(c, "string", s, StrRefs(s), found);
  for (Node* n : c.Held) {
    auto it = c.Named.find(n);
    unsigned found = 1 + (it == c.Named.end() ? 0 : it->second);
    if (n->Refs != found) Fault(c, "node", n, n->Refs, found);
  }
  for (auto [n, found] : c.Named)
    if (!c.Held.count(n)) Fault(c, "node outside the tree", n, n->Refs, found + 1);
  struct Pool {
    const char* Name;
    int64_t InUse, Reachable;
  } pools[] = {
      {"list", ListCellsInUse(), int64_t(c.Lists.size())},
      {"list (free list)", ListCellsHeld(), int64_t(c.Lists.size())},
      {"string", StrCellsInUse(), c.StrCells},
      {"string (free list)", StrCellsHeld(), c.StrCells},
      {"node", NodeCellsInUse(), int64_t(c.Held.size())},
  };
  for (const Pool& p : pools) {
    if (p.InUse == p.Reachable) continue;
    c.Faults++;
    fprintf(stderr, "cell accounting after command %d: %lld %s cells in use, %lld reachable\n",
            Commands, (long long)p.InUse, p.Name, (long long)p.Reachable);
  }
}
}  // namespace

bool AccountCells() {
  PauseFaults(true);
  bool ok = true;
  try {
    Census c;
    Gather(c);
    Compare(c);
    ok = c.Faults == 0;
  } catch (const std::bad_alloc&) {
    // The check needs memory of its own; without it, it is skipped.
  }
  Commands++;
  PauseFaults(false);
  return ok;
}
#endif
