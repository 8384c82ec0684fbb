#include "interp/console.h"

#include <unistd.h>

#include <cstdio>

#include "interp/errors.h"

bool Unattended = false;

#if KEL_LINE_EDITING

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interp/complete.h"
#include "syntax/stream.h"

#if KEL_EDITLINE
#include <editline/readline.h>
#else
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace {
constexpr int CtrlC = 3;

bool Editing = false;
const char* NextPrompt = "kel> ";
// True until a line with more than blanks has been read for the command.
bool FreshCommand = true;
// The line being edited goes on with a command begun on an earlier line.
bool LineContinues = false;
// The line being edited was given up with Ctrl-C.
bool Interrupted = false;
int16_t InterruptsSeen = 0;
// The edited line with its line feed, handed out to the stream in pieces.
std::string Pending;
size_t PendingPos = 0;
std::vector<std::string> Matches;

// The next key. An interrupt counted meanwhile (the terminal turns Ctrl-C
// into the signal) arrives as the Ctrl-C key; SIGINT stays blocked between
// the look at the count and the wait, so that none is missed.
int GetKey(FILE* in) {
  sigset_t interrupt, old;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  for (;;) {
    pthread_sigmask(SIG_BLOCK, &interrupt, &old);
    bool interrupted = InterruptCount != InterruptsSeen;
    InterruptsSeen = InterruptCount;
    pollfd p = {fileno(in), POLLIN, 0};
    int ready = interrupted ? 0 : ppoll(&p, 1, nullptr, &old);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (interrupted) return CtrlC;
    if (ready < 0) {
      if (errno != EINTR) return EOF;
#if RL_READLINE_VERSION >= 0x0801 && !KEL_EDITLINE
      rl_check_signals();  // the editor's handling of the signal caught
#endif
      continue;
    }
    unsigned char c;
    ssize_t n = read(fileno(in), &c, 1);
    if (n == 1) return c;
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) return EOF;
  }
}

// Ctrl-C while typing: the line is given up and a fresh prompt shown.
// The mark goes after the whole line, where the cursor may not stand.
int DiscardLine(int, int) {
  Interrupted = true;
  rl_point = rl_end;
  rl_redisplay();
  fputs("^C", rl_outstream);
  rl_done = 1;
  return 0;
}

char* NextMatch(const char*, int state) {
  static size_t next;
  if (state == 0) next = 0;
  return next < Matches.size() ? strdup(Matches[next++].c_str()) : nullptr;
}

char** Complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;
  // Out of memory, Tab offers nothing rather than ending the session.
  try {
    Matches = Completions(std::string(rl_line_buffer, size_t(start)), text, LineContinues);
  } catch (const std::bad_alloc&) {
    Matches.clear();
    return nullptr;
  }
  // A directory is completed up to its "/", ready for the next name.
  if (Matches.size() == 1 && Matches[0].back() == '/') rl_completion_suppress_append = 1;
  return rl_completion_matches(text, NextMatch);
}

bool Blank(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return IsBlank(c); });
}

// Makes an edited line the pending input and remembers it; false when
// there is no memory for it (the line is dropped).
bool KeepLine(const char* line) {
  try {
    Pending = std::string(line) + "\n";
    PendingPos = 0;
    if (*line) add_history(line);
  } catch (const std::bad_alloc&) {
    Pending.clear();
    PendingPos = 0;
    return false;
  }
  if (!Blank(Pending)) FreshCommand = false;
  return true;
}

// Edits one line; false at the end of input (Ctrl-D on an empty line).
bool EditLine() {
  for (;;) {
    LineContinues = !FreshCommand;
    Interrupted = false;
    InterruptsSeen = InterruptCount;
    char* line = readline(FreshCommand ? NextPrompt : ContinuationPrompt);
    if (!line) {
      return false;
    }
    bool interrupted = Interrupted;
    bool kept = !interrupted && KeepLine(line);
    free(line);
    if (interrupted) {
      fputs("\n", stdout);
      continue;
    }
    if (!kept) {
      HostMemoryError();
      continue;
    }
    return true;
  }
}

ssize_t ReadConsole(void*, char* buf, size_t size) {
  while (PendingPos >= Pending.size())
    if (!EditLine()) return 0;
  size_t n = std::min(size, Pending.size() - PendingPos);
  memcpy(buf, Pending.data() + PendingPos, n);
  PendingPos += n;
  return ssize_t(n);
}

FILE* OpenLineEditor() {
  rl_readline_name = "kel";
  rl_instream = stdin;
  rl_outstream = stdout;
  // The editor's own signal handling puts the terminal right around Ctrl-Z
  // and the like, and passes an interrupt on to the interpreter's handler,
  // where GetKey sees it counted.
  rl_catch_signals = 1;
  rl_getc_function = GetKey;
  rl_attempted_completion_function = Complete;
  rl_completer_word_break_characters = const_cast<char*>(CompletionBreaks);
  rl_initialize();
  rl_bind_key(CtrlC, DiscardLine);
  using_history();
  cookie_io_functions_t io = {ReadConsole, nullptr, nullptr, nullptr};
  FILE* file = fopencookie(nullptr, "r", io);
  if (!file) return stdin;
  Editing = true;
  return file;
}
}  // namespace

FILE* OpenConsole() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return stdin;
  return OpenLineEditor();
}

namespace {
bool EditorTakesPrompt(const char* prompt) {
  if (!Editing) return false;
  NextPrompt = prompt;
  FreshCommand = true;
  return true;
}
}  // namespace

#else  // built without a line editor: the console is standard input

FILE* OpenConsole() { return stdin; }

namespace {
bool EditorTakesPrompt(const char*) { return false; }
}  // namespace

#endif

void CommandPrompt(const char* prompt) {
  if (Unattended || EditorTakesPrompt(prompt)) return;
  printf("%s", prompt);
  FlushOutput();
}
