#include "interp/console.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "interp/errors.h"

bool Unattended = false;
bool CommandGivenUp = false;

bool AtTerminal() {
#ifdef __EMSCRIPTEN__
  // WebAssembly's standard streams always claim to be terminals; node's
  // are pipes in every use here, and the page keeps its own console.
  return false;
#else
  static const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return terminal;
#endif
}

namespace {
// Set while a command runs at a terminal that echoes Ctrl-C as ^C.
volatile sig_atomic_t EchoesInterrupt = 0;

bool TerminalEchoesControls() {
  termios t;
  return tcgetattr(STDIN_FILENO, &t) == 0 && (t.c_lflag & ECHO) && (t.c_lflag & ECHOCTL) &&
         (t.c_lflag & ISIG);
}

pid_t StartGroup = 0;

// Makes a group the terminal's foreground; SIGTTOU is held back meanwhile,
// since a group not yet in front would be stopped by it.
bool SetForeground(pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  bool done = tcsetpgrp(STDIN_FILENO, group) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return done;
}

void GiveTerminalBack() { SetForeground(StartGroup); }

// Started at a terminal by a program that shares its process group (make
// running `make run`, a script), the interpreter takes the terminal's
// foreground for a group of its own: an interrupt typed there is then the
// interpreter's alone and never ends or fails the program that started it.
// The terminal goes back to that group at the end. Ctrl-Z is ignored then,
// since no shell knows the new group to bring it back.
void TakeTerminal() {
  pid_t group = getpgrp();
  if (group == getpid() || tcgetpgrp(STDIN_FILENO) != group) return;
  if (setpgid(0, 0) != 0) return;
  if (!SetForeground(getpid())) {
    setpgid(0, group);
    return;
  }
  StartGroup = group;
  atexit(GiveTerminalBack);
  signal(SIGTSTP, SIG_IGN);
}
}  // namespace

void CommandBegins() { EchoesInterrupt = AtTerminal() && TerminalEchoesControls(); }

void InterruptTyped() {
  if (EchoesInterrupt) {
    ssize_t n = write(STDOUT_FILENO, "\n", 1);
    (void)n;
  }
}

void UnknownCommandHint() {
  if (!AtTerminal() || Unattended) return;
  printf("The commands are show, trace, depth, ed, rm, del, dir and exit; "
         "kel --help tells more.\n");
}

bool ReadAnswer(char* line, int size) {
  if (!AtTerminal()) return fgets(line, size, stdin) != nullptr;
  printf("(y/n) ");
  FlushOutput();
  // While the question waits, the interrupt handler stays, but ends the
  // read instead of letting it go on.
  struct sigaction old;
  sigaction(SIGINT, nullptr, &old);
  struct sigaction once = old;
  once.sa_flags &= ~SA_RESTART;
  sigaction(SIGINT, &once, nullptr);
  bool read = fgets(line, size, stdin) != nullptr;
  bool interrupted = !read && ferror(stdin) && errno == EINTR;
  sigaction(SIGINT, &old, nullptr);
  if (interrupted) clearerr(stdin);
  return read;
}

#if KEL_LINE_EDITING

#include <poll.h>
#include <pthread.h>

#include <algorithm>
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

FILE* Console = nullptr;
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
// The lines of the command read so far, one history entry once it is done.
std::string CommandText;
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

// Makes an edited line the pending input and a part of the command's text;
// false when there is no memory for it (the line is dropped).
bool KeepLine(const char* line) {
  try {
    Pending = std::string(line) + "\n";
    PendingPos = 0;
    // Blank lines before a command are none of its text.
    if (!FreshCommand || !Blank(Pending)) CommandText += Pending;
  } catch (const std::bad_alloc&) {
    Pending.clear();
    PendingPos = 0;
    return false;
  }
  if (!Blank(Pending)) FreshCommand = false;
  return true;
}

// The finished command's lines become one entry of the history, so that Up
// brings back the whole of a command typed over several lines.
void RememberCommand() {
  if (!CommandText.empty()) {
    CommandText.pop_back();  // its last line feed
    add_history(CommandText.c_str());
  }
  CommandText.clear();
}

// Edits one line; false at the end of input (Ctrl-D on an empty line) and
// when Ctrl-C gives up the unfinished command.
bool EditLine() {
  bool running = EchoesInterrupt;
  EchoesInterrupt = 0;  // the editor writes ^C itself
  for (;;) {
    LineContinues = !FreshCommand;
    Interrupted = false;
    InterruptsSeen = InterruptCount;
    char* line = readline(FreshCommand ? NextPrompt : ContinuationPrompt);
    if (!line) return false;
    bool interrupted = Interrupted;
    bool kept = !interrupted && KeepLine(line);
    free(line);
    if (interrupted) {
      fputs("\n", stdout);
      if (!LineContinues) continue;
      CommandGivenUp = true;
      CommandText.clear();
      return false;
    }
    if (!kept) {
      HostMemoryError();
      continue;
    }
    EchoesInterrupt = running;
    return true;
  }
}

ssize_t ReadConsole(void*, char* buf, size_t size) {
  while (PendingPos >= Pending.size())
    if (CommandGivenUp || !EditLine()) return 0;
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
  // The editor's own echo of ^C would land where the cursor stands, inside
  // the line; DiscardLine writes the mark after the line instead.
#if !KEL_EDITLINE
  rl_variable_bind("echo-control-characters", "off");
#endif
  rl_bind_key(CtrlC, DiscardLine);
  using_history();
  cookie_io_functions_t io = {ReadConsole, nullptr, nullptr, nullptr};
  FILE* file = fopencookie(nullptr, "r", io);
  if (!file) return stdin;
  Console = file;
  return file;
}

bool EditorTakesPrompt(const char* prompt) {
  if (!Console) return false;
  RememberCommand();
  if (CommandGivenUp) {
    // The end of the input that the given-up command met was no end.
    CommandGivenUp = false;
    clearerr(Console);
  }
  NextPrompt = prompt;
  FreshCommand = true;
  return true;
}
}  // namespace

FILE* OpenConsole() {
  if (!AtTerminal()) return stdin;
  TakeTerminal();
  return OpenLineEditor();
}

#else  // built without a line editor: the console is standard input

FILE* OpenConsole() {
  if (AtTerminal()) TakeTerminal();
  return stdin;
}

namespace {
bool EditorTakesPrompt(const char*) { return false; }
}  // namespace

#endif

void CommandPrompt(const char* prompt) {
  EchoesInterrupt = 0;
  if (Unattended || EditorTakesPrompt(prompt)) return;
  printf("%s", prompt);
  FlushOutput();
}
