/*
 * Recursive descent from source text to the list form of expressions, in which a cell holding the
 * form's node is followed by its parameters. ParseExpr splits on "|", ParseTerm chooses between
 * keyword form, selector and path, and ParseForm collects parameters in a FormBuild that
 * FinishForm turns into the result. Functions return 0 on failure, and FinishForm then frees the
 * partial list. ParseDef wraps an expression in the DEF ... AS ... ; frame of a definition file.
 */
#include "defs/parser.h"

#include <cstdio>

#include "defs/paths.h"
#include "interp/errors.h"
#include "interp/stack.h"
#include "syntax/reader.h"
#include "tree/forms.h"
#include "tree/node.h"

namespace {
// The parameters of a form under construction, and the slot at their end.
struct FormBuild {
  ListCell* Head = nullptr;
  // Points into this same object, so a FormBuild is passed by reference; a copy's Tail would still
  // aim at the original's Head.
  ListCell** Tail = &Head;
};

// The opening keywords, in the order they are tried; the index picks the form.
const char* const Openers[] = {"IF", "EACH", "INSERT", "WHILE", "#", "[", "FILTER", "^", "@"};
constexpr int OpenerCount = sizeof Openers / sizeof Openers[0];

// The table must keep the order of Openers, and the case numbers in ParseForm depend on it too.
Node* FormOf(int index) {
  Node* const forms[] = {IfNode,       EachNode,   InsertrNode, WhileNode, ConstantNode,
                         ConstructNode, FilterNode, FetchNode,   OutFormNode};
  return forms[index];
}

int16_t ParseTerm(InStream& s, Val& out);
int16_t ParseForm(InStream& s, Val& out, int index);

// Takes over list: it is either deleted or becomes part of out. The head cell is put in front
// last, and out is left untouched on failure.
int16_t FinishForm(int16_t ok, Node* form, ListCell* list, Val& out) {
  if (!ok) {
    DelLPtr(list);
    return 0;
  }
  NewCells(&list, 1);
  if (ErrorFlag) {
    DelLPtr(list);
    return 0;
  }
  list->Val.Tag = NODE;
  list->Val.NodePtr = CopyNPtr(form);
  RepTag(out, LIST);
  out.List = list;
  return 1;
}

// Links an empty cell at the end of the parameters; false when cells ran out.
bool LinkCell(FormBuild& b) {
  NewCells(b.Tail, 1);
  return ErrorFlag == 0;
}

int16_t ParseArg(InStream& s, FormBuild& b, const char* keyword) {
  if (!LinkCell(b)) return 0;
  if (!ParseExpr(s, (*b.Tail)->Val)) return 0;
  if (!MatchWord(s, keyword)) {
    char msg[80];
    snprintf(msg, sizeof msg, "'%s' expected", keyword);
    InputError(s, msg);
    return 0;
  }
  // Tail moves on after both expression and keyword succeeded, so the next LinkCell appends behind
  // this parameter.
  b.Tail = &(*b.Tail)->Next;
  return 1;
}

// An object parameter ("#", "^", "@").
int16_t ParseObjectArg(InStream& s, FormBuild& b) {
  if (!LinkCell(b)) return 0;
  return int16_t(ReadObject(s, (*b.Tail)->Val));
}

// The rest of "IF": p THEN f, then ELSIF and another rest, or ELSE g END.
int16_t ParseIfRest(InStream& s, FormBuild& b) {
  if (!ParseArg(s, b, "THEN") || !ParseArg(s, b, "")) return 0;
  // The rest is parsed as a nested IF in the third parameter, so one END closes the chain: IF p
  // THEN f ELSIF q THEN g ELSE h END becomes IF(p, f, IF(q, g, h)).
  if (MatchWord(s, "ELSIF")) return LinkCell(b) && ParseForm(s, (*b.Tail)->Val, 0);
  if (MatchWord(s, "ELSE")) return ParseArg(s, b, "END");
  InputError(s, "'ELSE' or 'ELSIF' expected");
  return 0;
}

// The rest of "[": "]", or expressions separated by "," and then "]".
int16_t ParseConstruct(InStream& s, FormBuild& b) {
  SkipBlanks(s);
  if (MatchWord(s, "]")) return 1;
  int16_t ok;
  do ok = ParseArg(s, b, "");
  while (ok && MatchWord(s, ","));
  if (!ok) return 0;
  if (MatchWord(s, "]")) return 1;
  InputError(s, "']' expected");
  return 0;
}

int16_t ParseForm(InStream& s, Val& out, int index) {
  StackProbe();
  FormBuild b;
  int16_t ok;
  switch (index) {
    case 0: ok = ParseIfRest(s, b); break;
    case 3: ok = ParseArg(s, b, "DO") && ParseArg(s, b, "END"); break;
    case 4:
      ok = ParseObjectArg(s, b);
      // "#?" is the constant without a parameter.
      if (ok && b.Head->Val.Tag == BOTTOM) {
        DelLPtr(b.Head);
        b.Head = nullptr;
      }
      break;
    case 5: ok = ParseConstruct(s, b); break;
    case 7:
    case 8: ok = ParseObjectArg(s, b); break;
    // EACH, INSERT and FILTER share this shape: one expression, then END.
    default: ok = ParseArg(s, b, "END"); break;
  }
  return FinishForm(ok, FormOf(index), b.Head, out);
}

// "12r" yields the right selector node followed by the integer 12; without the "r" the left
// selector node is used.
int16_t ParseSelector(InStream& s, Val& out) {
  uint32_t n = 0;  // wraps without a check, as the digits say
  for (char c = CurChar(s); IsDigit(c); c = CurChar(s)) {
    n = n * 10 + uint32_t(c - '0');
    s.Pos++;
  }
  Node* head = SelectlNode;
  if (CurChar(s) == 'r') {
    s.Pos++;
    head = SelectrNode;
  }
  ListCell* list = nullptr;
  NewCells(&list, 2);
  if (ErrorFlag) {
    DelLPtr(list);
    return 0;
  }
  list->Val.Tag = NODE;
  list->Val.NodePtr = CopyNPtr(head);
  list->Next->Val.Tag = INT;
  list->Next->Val.Int = int32_t(n);
  RepTag(out, LIST);
  out.List = list;
  return 1;
}

int16_t ParseTerm(InStream& s, Val& out) {
  SkipBlanks(s);
  for (int i = 0; i < OpenerCount; i++)
    if (MatchWord(s, Openers[i])) return ParseForm(s, out, i);
  if (IsDigit(CurChar(s))) return ParseSelector(s, out);
  return ParsePath(s, out);
}

// Skips blanks and matches the word, or reports the message.
int16_t Expect(InStream& s, const char* word, const char* msg) {
  SkipBlanks(s);
  if (MatchWord(s, word)) return 1;
  InputError(s, msg);
  return 0;
}

int16_t ParseDefBody(InStream& s, StrCell* name, Val& token, Val& expr) {
  if (!Expect(s, "DEF", "DEF expected")) return 0;
  SkipBlanks(s);
  StrCell* got = ReadToken(s, token, " \t\n");
  // Tested before the name, so that exhausted cells are not reported as a wrong name.
  if (ErrorFlag) return 0;
  if (!got || StrCompare(got, name) != 0) {
    InputError(s, "Definition name wrong");
    return 0;
  }
  if (!Expect(s, "AS", "AS expected")) return 0;
  SkipBlanks(s);
  if (!ParseExpr(s, expr)) return 0;
  if (!Expect(s, ";", "semicolon expected")) return 0;
  SkipBlanks(s);
  // Text after the semicolon fails the definition, even when the expression itself parsed.
  if (CurChar(s) == 0) return 1;
  InputError(s, "end of file expected");
  return 0;
}
}  // namespace

// A lone term is returned as it is, while "a | b | c" becomes one flat compose form with three
// parameters, not nested pairs.
int16_t ParseExpr(InStream& s, Val& out) {
  StackProbe();
  Val term;
  if (!ParseTerm(s, term)) return 0;
  SkipBlanks(s);
  if (!MatchWord(s, "|")) {
    RepObject(out, term);
    RepTag(term, BOTTOM);
    return ErrorFlag == 0;
  }
  FormBuild b;
  int16_t ok = LinkCell(b);
  if (ok) {
    CopyObject((*b.Tail)->Val, term);
    b.Tail = &(*b.Tail)->Next;
  }
  RepTag(term, BOTTOM);
  while (ok) {
    if (!LinkCell(b)) {
      ok = 0;
      break;
    }
    ok = ParseTerm(s, (*b.Tail)->Val);
    // Moving on before testing ok does no harm, since FinishForm frees the list from Head.
    b.Tail = &(*b.Tail)->Next;
    if (!ok) break;
    SkipBlanks(s);
    if (!MatchWord(s, "|")) break;
  }
  return FinishForm(ok, ComposeNode, b.Head, out);
}

int16_t ParseDef(InStream& s, StrCell* name, Val& dest) {
  s.Name = name;
  Val token, expr;
  int16_t ok = ParseDefBody(s, name, token, expr);
  // dest is written after the whole definition has parsed, so a failed parse leaves it as it was;
  // both temporaries are released either way.
  if (ok) CopyObject(dest, expr);
  RepTag(expr, BOTTOM);
  RepTag(token, BOTTOM);
  return ok;
}
