#include "interp/commands.h"

#include <csignal>
#include <cstdio>

#include "defs/files.h"
#include "interp/console.h"
#include "interp/accounting.h"
#include "interp/errors.h"
#include "storage/faults.h"
#include "storage/strings.h"
#include "storage/val.h"
#include "tree/node.h"

InStream CmdStream;

void OnInterrupt(int) {
  InterruptCount = int16_t(InterruptCount + 1);
  InterruptTyped();
}

// Linux delivers the interrupt signal at any time, so there is no separate
// break checking to switch on.
void BreakCheckOn() {}

void InstallOnInterrupt() {
  struct sigaction sa = {};
  sa.sa_handler = OnInterrupt;
  sa.sa_flags = SA_RESTART;  // a read from the console goes on after ^C
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

void ResetCommandState() {
  ErrorFlag = 0;
  ExhaustedPools = 0;
  ForgetRefusedPage();
  InterruptCount = 0;
  InstallOnInterrupt();
  BreakCheckOn();
}

namespace {
struct Command {
  const char* Word;
  void (*Run)(InStream& s);
};

void EdCommand(InStream& s) { EditRm(s, 1); }
void RmCommand(InStream& s) { EditRm(s, 0); }

const Command Commands[] = {
    {"depth", DepthCommand}, {"show", ShowCommand}, {"trace", TraceCommand}, {"ed", EdCommand},
    {"rm", RmCommand},       {"del", RmCommand},    {"dir", DirCommand},
};
}  // namespace

bool CommandLoop() {
  AccountCells();
  for (;;) {
    // What the last command left free goes back to the system: at a
    // terminal while the prompt waits, else once a next command is there,
    // since a script's end makes it moot.
    if (AtTerminal()) ReturnFreeMemory();
    // Cells that ran out in start-up or in the last command count as an
    // error reported.
    if (ErrorFlag) CountReport();
    ForgetDirCache();
    ResetCommandState();
    OpenStream(CmdStream, CurrentDir, CommandInput);
    CommandPrompt("kel> ");
    SkipBlanks(CmdStream);
    // An interrupt typed at the idle prompt belongs to no command.
    InterruptCount = 0;
    bool atEnd = *CmdStream.Pos == 0;
    // The end that a command given up at its continuation prompt met (in an
    // open comment before its word) is no end of the session.
    if (atEnd && CommandGivenUp) continue;
    CommandBegins();
    if (atEnd || MatchWord(CmdStream, "exit")) {
      ChDirToCurrent();
      return !atEnd;
    }
    if (!AtTerminal()) ReturnFreeMemory();
    bool known = false;
    for (const Command& c : Commands) {
      if (MatchWord(CmdStream, c.Word)) {
        c.Run(CmdStream);
        // Only a command can change what the pools hold.
        AccountCells();
        known = true;
        break;
      }
    }
    if (!known) {
      CommandReport();
      printf("Unknown command: %s\n", CmdStream.Pos);
      UnknownCommandHint();
    }
  }
}

int RunInterpreter() {
  ArmFaults();
  // From here on an interrupt is counted, never fatal; the command loop
  // clears the count before the first command.
  InstallOnInterrupt();
  SetCommandInput(OpenConsole());
  printf("\nQuenbrix FP 0.3");
  FlushOutput();
  if (!Init()) {
    FlushOutput();
    return 1;
  }
  printf("\n\n");
  CommandLoop();
  FlushOutput();
  return ExitStatus();
}
