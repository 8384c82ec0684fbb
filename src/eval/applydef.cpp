/*
 * Applies a function expression held as data, and returns a user function's definition as data.
 * Definitions can hold nodes where names were bound, so PrimDef passes its result through Unbind,
 * which turns them back into paths.
 */
#include "eval/applydef.h"

#include "defs/files.h"
#include "eval/compile.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "tree/node.h"

void PrimApply(Val& x, int16_t) {
  if (!IsPair(x, AnyTag, AnyTag)) return PrimError("not a pair", x);
  Val object, function;
  CopyObject(object, x.List->Val);
  CopyObject(function, x.List->Next->Val);
  RepTag(x, BOTTOM);
  ApplyExpr(object, function);
  CopyObject(x, object);
  RepTag(object, BOTTOM);
  RepTag(function, BOTTOM);
}

void Unbind(Val& v) {
  if (v.Tag == LIST) {
    StackProbe();
    // The cells may be shared with the node's stored definition, which rewriting in place would
    // otherwise change.
    UnshareSpine(&v.List);
    if (ErrorFlag) return;
    for (ListCell* c = v.List; c; c = c->Next) Unbind(c->Val);
  } else if (v.Tag == NODE) {
    Node* n = v.NodePtr;
    // Taken before RepTag, which may release the node.
    ListCell* path = NodePath(n);
    RepTag(v, LIST);
    v.List = path;
  }
}

void PrimDef(Val& x, int16_t) {
  if (x.Tag != LIST) {
    PrimError(ArgMessages[MsgNotSequence], x);
    return MakeBool(x, 0);
  }
  BindPath(x, NodeFunc);
  if (x.Tag == NODE && IsFunc(x.NodePtr) && !IsBuiltin(x.NodePtr)) {
    Node* n = x.NodePtr;
    // BOTTOM means not loaded yet; if it remains afterwards, the result is false.
    if (n->Def.Tag == BOTTOM) LoadDef(x);
    if (n->Def.Tag != BOTTOM) {
      RepObject(x, n->Def);
      return Unbind(x);
    }
  }
  MakeBool(x, 0);
}

void RegisterApplyDef() {
  RegisterBuiltin(PrimApply, "apply", SysDir, -1);
  RegisterBuiltin(PrimDef, "def", SysDir, -1);
}
