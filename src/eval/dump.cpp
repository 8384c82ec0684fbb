// The dump of a compiled tree, for tests: which node each part of an
// expression became, so that a table can say how expressions lower.
#include <string>

#include "eval/compile.h"
#include "eval/nodes.h"
#include "storage/strings.h"

namespace {
const char* const KindNames[] = {
#define KEL_KIND_NAME(name) #name,
    KEL_NODE_KINDS(KEL_KIND_NAME)
#undef KEL_KIND_NAME
};

// The shapes as operands, SRun (a node run in full) printing nothing.
const char* const ShapeNames[] = {" arg", " const", " select", " path", " binary", " via", " prim", " peek", ""};

void DumpNode(const CNode* c, int level, std::string& out) {
  out.append(size_t(2 * level), ' ');
  out += KindNames[c->K];
  if ((c->K == KUser || c->K == KPrim || c->K == KBinary) && c->Fn) out += " " + StrText(c->Fn->Name);
  if (c->K == KSelect) out += " " + std::to_string(c->Index) + (c->Bits & FromRightBit ? "r" : "");
  if (IsReadOnly(c)) out += " ro";
  if (c->K == KConstruct && (c->Bits & StackBit)) out += " stack";
  if (c->K == KBinary && (c->Bits & TakesBit)) out += " takes";
  if (c->K == KConstruct && (c->Bits & SlotBit)) out += " slot";
  out += ShapeNames[c->Shape];
  if (c->Code) out += " code";
  out += "\n";
  if (HasKids(c))
    for (int64_t i = 0; i < Count(c); i++) DumpNode(&c->Kids[i], level + 1, out);
}
}  // namespace

std::string DumpCompiled(Val& f) {
  CompiledDef* d = Compile(&f);
  if (!d) return "";
  std::string out;
  DumpNode(d->Root, 0, out);
  FreeChain(d);
  return out;
}
