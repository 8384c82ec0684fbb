/*
 * Writes function expressions back as source text by mutual recursion: PrintExpr classifies a
 * value as a node, a path or a form, and PrintForm picks the syntax from the form's head node and
 * sends the parameters back to PrintExpr. Object parameters go to PrintObject instead. The depth
 * passed down shrinks by one at each expression level, which bounds the output.
 */
#include "defs/formprint.h"

#include <cstdio>
#include <initializer_list>

#include "interp/errors.h"
#include "interp/stack.h"
#include "syntax/printer.h"
#include "tree/forms.h"
#include "tree/node.h"

int16_t PrintDepth = 2;

void OutNode(Node* n) {
  if (!n) {
    InternalError("OutNode: N = (NULL)\n");
    return;
  }
  // The root prints nothing, and parents print before their children, so a node b under a comes
  // out as /a/b.
  if (!n->Parent) return;
  StackProbe();
  OutNode(n->Parent);
  printf("/");
  PrintStr(n->Name);
}

namespace {
void PrintSeparated(ListCell* funs, const char* sep, int16_t depth) {
  for (ListCell* c = funs; c; c = c->Next) {
    if (c != funs) printf("%s", sep);
    PrintExpr(&c->Val, depth);
  }
}

// A keyword form: each keyword followed by the next parameter, then END.
void PrintKeywordForm(std::initializer_list<const char*> keywords, ListCell* funs,
                      int16_t depth) {
  // Takes one parameter per keyword without testing for the end of the list, so the caller must
  // have checked the count.
  for (const char* k : keywords) {
    printf("%s", k);
    PrintExpr(&funs->Val, depth);
    funs = funs->Next;
  }
  printf(" END");
}

// The rest of a form written as a parenthesised list of objects, after its
// head: each parameter after a blank, then the closing parenthesis.
void PrintRawParams(ListCell* funs) {
  for (ListCell* c = funs; c; c = c->Next) {
    printf(" ");
    PrintObject(&c->Val);
  }
  printf(")");
}
}  // namespace

// A known head whose parameter count does not suit its syntax falls through to the last branch and
// is written as a parenthesised list, so malformed forms still print.
void PrintForm(Node* head, ListCell* funs, int16_t depth) {
  int32_t n = ListLength(funs);
  if (head == ComposeNode) {
    PrintSeparated(funs, "|", depth);
  } else if (head == ConstantNode && n <= 1) {
    printf("#");
    if (n == 0) printf("?");
    else PrintObject(&funs->Val);
  } else if (head == ConstructNode) {
    printf("[");
    PrintSeparated(funs, ",", depth);
    printf("]");
  } else if (head == EachNode && n == 1) {
    PrintKeywordForm({"EACH "}, funs, depth);
  } else if (head == IfNode && n == 3) {
    PrintKeywordForm({"IF ", " THEN ", " ELSE "}, funs, depth);
  } else if (head == FetchNode && n == 1) {
    printf("^");
    PrintObject(&funs->Val);
  } else if (head == OutFormNode && n == 1) {
    printf("@");
    PrintObject(&funs->Val);
  } else if (head == FilterNode && n == 1) {
    PrintKeywordForm({"FILTER "}, funs, depth);
  } else if (head == InsertrNode && n == 1) {
    PrintKeywordForm({"INSERT "}, funs, depth);
  } else if (head == SelectlNode && n == 1) {
    PrintObject(&funs->Val);
  } else if (head == SelectrNode && n == 1) {
    PrintObject(&funs->Val);
    printf("r");
  } else if (head == WhileNode && n == 2) {
    PrintKeywordForm({"WHILE ", " DO "}, funs, depth);
  } else {
    printf("(");
    OutNode(head);
    PrintRawParams(funs);
  }
}

void PrintExpr(Val* f, int16_t depth) {
  if (InterruptCount >= 2) return;
  if (!f) {
    printf("(null)");
    return;
  }
  // With depth 2 a form and its direct parameters are written, and the expressions inside those
  // parameters become "..".
  if (--depth < 0) {
    printf("..");
    return;
  }
  StackProbe();
  if (f->Tag == NODE) {
    OutNode(f->NodePtr);
    return;
  }
  if (f->Tag != LIST) {
    printf("(tag = %d)", f->Tag);
    return;
  }
  if (!f->List) {
    printf("()");
    return;
  }
  Val& p = f->List->Val;
  if (p.Tag == LIST) {
    // p refers into the expression itself, so a head that binds here stays bound after printing.
    BindPath(p, NodeFunc);
    if (p.Tag != NODE || !IsFunc(p.NodePtr)) {
      printf("(");
      PrintObject(&p);
      PrintRawParams(f->List->Next);
      return;
    }
  } else if (p.Tag != NODE) {
    for (ListCell* c = f->List; c; c = c->Next) {
      printf("/");
      PrintObject(&c->Val);
    }
    return;
  }
  PrintForm(p.NodePtr, f->List->Next, depth);
}
