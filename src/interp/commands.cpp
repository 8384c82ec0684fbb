#include "interp/commands.h"

#include <csignal>
#include <cstdio>

#include "defs/files.h"
#include "interp/errors.h"
#include "storage/strings.h"
#include "storage/val.h"
#include "tree/node.h"

InStream CmdStream;

void OnInterrupt(int) { InterruptCount = int16_t(InterruptCount + 1); }

// Linux delivers the interrupt signal at any time, so there is no separate
// break checking to switch on.
void BreakCheckOn() {}

void ResetCommandState() {
  ErrorFlag = 0;
  InterruptCount = 0;
  struct sigaction sa = {};
  sa.sa_handler = OnInterrupt;
  sa.sa_flags = SA_RESTART;  // a read from the console goes on after ^C
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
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

void CommandLoop() {
  for (;;) {
    // What the last command left free goes back to the system.
    ReturnFreeMemory();
    ForgetDirCache();
    ResetCommandState();
    OpenStream(CmdStream, CurrentDir, stdin);
    printf("%s", "kel> ");
    fflush(stdout);
    SkipBlanks(CmdStream);
    // An interrupt typed at the idle prompt belongs to no command.
    InterruptCount = 0;
    if (*CmdStream.Pos == 0 || MatchWord(CmdStream, "exit")) {
      ChDirToCurrent();
      return;
    }
    bool known = false;
    for (const Command& c : Commands) {
      if (MatchWord(CmdStream, c.Word)) {
        c.Run(CmdStream);
        known = true;
        break;
      }
    }
    if (!known) printf("Unknown command: %s\n", CmdStream.Pos);
  }
}

int RunInterpreter() {
  printf("\nQuenbrix FP 0.3");
  fflush(stdout);
  Init();
  printf("\n\n");
  CommandLoop();
  fflush(stdout);
  return 0;
}
