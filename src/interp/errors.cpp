/*
 * Prints the error reports and keeps the state that decides whether one appears. PrimError and
 * FormError print a message and turn the value into bottom; ShouldReport is silent on a bottom, so
 * a fault is reported where it arises and not again as the bottom passes outwards. Reports about a
 * command's own text go through CommandReport, which drops them once the command is given up.
 */
#include "interp/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "defs/formprint.h"
#include "interp/console.h"
#include "syntax/printer.h"
#include "syntax/stream.h"
#include "tree/node.h"

uint16_t ErrorFlag = 0;
volatile int16_t InterruptCount = 0;
Node* CurrentFn = nullptr;
unsigned ReportCount = 0;
uint16_t ExhaustedPools = 0;

void ReportExhausted(ErrorCode code) {
  // A cleared ErrorFlag is a new start: what ran out before is forgotten.
  if (ErrorFlag == 0) ExhaustedPools = 0;
  ErrorFlag = code;
  // ErrStrCells is 3, so its bit is 8. A second failure of that pool finds the bit set and prints
  // nothing, though ErrorFlag has been set again.
  uint16_t bit = uint16_t(1u << code);
  if (ExhaustedPools & bit) return;
  ExhaustedPools |= bit;
  switch (code) {
    case ErrListCells: printf("NO MORE LIST CELLS LEFT\n"); break;
    case ErrStrCells: printf("NO MORE STRING CELLS LEFT\n"); break;
    case ErrNodeCells: printf("NO MORE NODE CELLS LEFT\n"); break;
    default: printf("NO MORE MEMORY LEFT\n"); break;
  }
}

void CountReport() { ReportCount++; }

const char* const ArgMessages[5] = {
    "not a sequence",
    "must be <sequence object>",
    "must be <object sequence>",
    "empty sequence",
    "argument is ?",
};

// After an interrupt, or once cells ran out, a report would only be about
// parts left incomplete.
bool ShouldReport(const Val& v) { return v.Tag != BOTTOM && !EvalStopped(); }

void PrimError(const char* msg, Val& arg) {
  if (ShouldReport(arg)) {
    CountReport();
    printf("\n");
    OutNode(CurrentFn);
    printf(": %s\n", msg);
    PrintObject(arg);
    printf("\n");
  }
  // Outside the test on purpose: the value becomes bottom even when the report was held back.
  RepTag(arg, BOTTOM);
}

void FormError(Val& v, const char* msg, Node* form, ListCell* funs) {
  if (ShouldReport(v)) {
    CountReport();
    PrintForm(form, funs, PrintDepth);
    printf(": %s\n", msg);
    PrintObject(v);
    printf("\n");
  }
  RepTag(v, BOTTOM);
}

void DefError(const Val& f, const char* msg) {
  CountReport();
  PrintObject(f);
  printf(": %s\n", msg);
}

void InternalError(const char* msg) {
  CountReport();
  fflush(stdout);
  fprintf(stderr, "\nINTERNAL ERROR (%s)\n", msg);
  ErrorFlag = ErrInternal;
}

void HostMemoryError() { ReportExhausted(ErrHostMemory); }

namespace {
bool OutputLost = false;
}

void FlushOutput() {
  int failed = fflush(stdout) != 0 || ferror(stdout);
  int err = errno;
  // The stream's error mark stays set after a failed write, so without OutputLost each later flush
  // would report the same loss again.
  if (!failed || OutputLost) return;
  OutputLost = true;
  fprintf(stderr, "kel: write error: %s\n", strerror(err));
}

int ExitStatus() { return OutputLost ? 1 : 0; }

const char* ScriptName = nullptr;

void ScriptPlace() {
  if (ScriptName) printf("%s:%ld: ", ScriptName, CommandInputLine);
}

bool CommandReport() {
  if (CommandGivenUp) return false;
  CountReport();
  ScriptPlace();
  return true;
}

void InputError(InStream& s, const char* msg) {
  // Text from the console is counted inside CommandReport, other text here, so one report is never
  // counted twice.
  bool ofCommand = ReadsConsole(s);
  if (!ofCommand) CountReport();
  else if (!CommandReport()) return;
  bool inScript = ScriptName && ofCommand;
  printf("Input error");
  if (!ReadsConsole(s)) {
    printf(" in ");
    OutNode(s.Dir);
    printf("/");
    if (s.Name) PrintStr(s.Name);
    else printf("%%IMPORT");
  }
  // In a script the line was named first, counted in the file.
  if (inScript) printf(":\n%s\n", s.Buf);
  else printf(" on line %d:\n%s\n", s.Line, s.Buf);
  // With Pos four characters past Buf the indent is 4, which puts the caret under the fifth
  // character.
  Indent(int16_t(s.Pos - s.Buf));
  printf("^\n%s\n", msg);
}
