#include "interp/cmdline.h"

#include <getopt.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interp/commands.h"
#include "interp/console.h"
#include "interp/errors.h"
#include "storage/faults.h"
#include "syntax/stream.h"

namespace {
const char HelpText[] =
    "Usage: kel [OPTION]... [FILE]...\n"
    "Quenbrix FP, an interpreter for the functional programming language FP.\n"
    "\n"
    "With no FILE and no -e, commands are read from standard input; on a terminal\n"
    "with line editing, history and Tab completion.\n"
    "\n"
    "  -e COMMAND   run COMMAND as if typed (may be given more than once)\n"
    "  FILE         run the commands in FILE as if typed; - is standard input\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Files and -e commands run in the order given, with no banner and no prompts;\n"
    "\"Do you wish to edit\" is answered n. Exit status: 2 when a FILE cannot be\n"
    "read (then nothing is run); 1 when any error was reported: an error report\n"
    "(a primitive's, a form's, a definition's, an internal one, cells run out), an\n"
    "input error, \"';' expected\", an unknown command, a bad depth or trace, a\n"
    "failed editor, listing program or deletion, or an EDITOR or KELDIR refused as\n"
    "too long; 0 otherwise.\n"
    "\n"
    "Commands:\n"
    "  show OBJECT : FUNCTION ;   apply FUNCTION to OBJECT and print the result\n"
    "  trace on|off NAME... ;     trace the applications inside the named functions\n"
    "  depth N                    print function expressions N levels deep\n"
    "  ed NAME, ed %IMPORT        edit a definition file, or the import file\n"
    "  rm NAME, del NAME          delete a definition file (also rm %IMPORT)\n"
    "  dir [WORD]...              run the listing program in the current directory\n"
    "  exit                       leave (so does the end of the input)\n"
    "\n"
    "The function NAME lives in the file named by its first 8 characters, in the\n"
    "directory the interpreter is started from, holding: DEF NAME AS FUNCTION ;\n"
    "Primitives are reached by path (/sys/iota, /math/arith/+). To use them by\n"
    "name in a directory, give it a file %IMPORT with lines such as\n"
    "  FROM /math/arith IMPORT +, -, *, %;\n"
    "\n"
    "Environment: VISUAL or else EDITOR, the editor (default: editor if on PATH,\n"
    "else vi); KELDIR, the listing program (default: ls).\n"
    "\n"
    "Example functions (fact, fib, gcd, ip, sort, ...) are in the library\n"
    "  LIBRARY\n"
    "Work in a copy of it:\n"
    "  cp -r LIBRARY ~/fp && cd ~/fp && kel\n"
    "or import from it by its path, with a line of your directory's %IMPORT:\n"
    "  FROM LIBRARY IMPORT fact, sort;\n"
    "\n"
    "The manual: man kel\n";

// Where the example library is: beside an installed interpreter
// (BIN/../share/quenbrix/library, wherever it was installed or staged),
// else in the source tree of one run from its build directory, else where
// installing puts it.
std::string LibraryDir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::vector<std::string> places;
  if (n > 0) {
    std::string dir(exe, size_t(n));
    dir.erase(dir.rfind('/'));
    size_t up = dir.rfind('/');
    if (up != std::string::npos) places.push_back(dir.substr(0, up) + "/share/quenbrix/library");
  }
  places.push_back(KEL_SOURCE_LIBRARY);
  for (const std::string& place : places) {
    struct stat st;
    if (stat((place + "/%IMPORT").c_str(), &st) == 0) return place;
  }
  return KEL_INSTALLED_LIBRARY;
}

const char Version[] = "Quenbrix FP 0.3\n";

const option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option getopt stopped at: a short one by its letter (it may stand
// inside a group such as -xe), a long one as written ('h' and 'V' only stand
// for long ones: -h takes nothing, so it never offends as a letter).
std::string Offending(char** argv) {
  if (optopt && optopt != 'h' && optopt != 'V') return std::string("-") + char(optopt);
  return argv[optind - 1];
}

CmdLine Bad(const std::string& problem) {
  CmdLine line;
  line.Mode = RunMode::BadOption;
  line.Problem = problem;
  return line;
}

bool IsStandardInput(const CommandSource& src) { return !src.IsText && src.Value == "-"; }

// The name a script's reports give it; -e texts are named by nothing.
const char* ScriptNameOf(const CommandSource& src) {
  if (src.IsText) return nullptr;
  return IsStandardInput(src) ? "<stdin>" : src.Value.c_str();
}

// Opens a source of commands; reports a file that cannot be read.
FILE* OpenSource(CommandSource& src) {
  if (src.IsText) return fmemopen(src.Value.data(), src.Value.size(), "r");
  if (IsStandardInput(src)) return stdin;
  FILE* file = fopen(src.Value.c_str(), "r");
  struct stat st;
  if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(file);
    file = nullptr;
    errno = EISDIR;
  }
  if (!file) fprintf(stderr, "kel: %s: %s\n", src.Value.c_str(), strerror(errno));
  return file;
}

int RunBatch(std::vector<CommandSource> sources) {
  // Every file is opened before anything runs: the working directory moves
  // as definitions load, and a missing file stops the run before it starts.
  std::vector<FILE*> files;
  bool unreadable = false;
  for (CommandSource& src : sources) {
    if (src.IsText) src.Value += '\n';
    FILE* file = OpenSource(src);
    unreadable |= !file;
    files.push_back(file);
  }
  int status = unreadable ? 2 : 0;
  if (!unreadable) {
    Unattended = true;
    ArmFaults();
    InstallOnInterrupt();
    if (!Init()) {
      FlushOutput();
      return 1;
    }
    for (size_t i = 0; i < files.size(); i++) {
      SetCommandInput(files[i]);
      ScriptName = ScriptNameOf(sources[i]);
      bool exited = CommandLoop();
      if (ferror(files[i])) {
        fprintf(stderr, "kel: %s: read error\n", sources[i].Value.c_str());
        status = 2;
      }
      if (exited) break;
    }
    SetCommandInput(stdin);
    ScriptName = nullptr;
    FlushOutput();
    if (status == 0 && (ReportCount != 0 || ExitStatus() != 0)) status = 1;
  }
  for (FILE* file : files)
    if (file && file != stdin) fclose(file);
  return status;
}
}  // namespace

CmdLine ParseCmdLine(int argc, char** argv) {
  CmdLine line;
  opterr = 0;
  optind = 1;
  // The leading "-" keeps FILE operands in their place among the -e options.
  for (;;) {
    // A lone "-" is standard input; not every getopt hands it back.
    if (optind < argc && strcmp(argv[optind], "-") == 0) {
      line.Sources.push_back({false, argv[optind++]});
      continue;
    }
    int c = getopt_long(argc, argv, "-:e:h", LongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 1: line.Sources.push_back({false, optarg}); break;
      case 'e': line.Sources.push_back({true, optarg}); break;
      case 'h': line.Mode = RunMode::Help; break;
      case 'V': if (line.Mode != RunMode::Help) line.Mode = RunMode::Version; break;
      case ':': return Bad("option '" + Offending(argv) + "' needs a command");
      default: return Bad("unknown option '" + Offending(argv) + "'");
    }
  }
  for (int i = optind; i < argc; i++) line.Sources.push_back({false, argv[i]});
  if (line.Mode == RunMode::Interactive && !line.Sources.empty()) line.Mode = RunMode::Batch;
  return line;
}

int AnswerCmdLine(const CmdLine& line) {
  switch (line.Mode) {
    case RunMode::Help: {
      std::string text = HelpText, lib = LibraryDir();
      for (size_t at = 0; (at = text.find("LIBRARY", at)) != std::string::npos; at += lib.size())
        text.replace(at, 7, lib);
      fputs(text.c_str(), stdout);
      return 0;
    }
    case RunMode::Version: fputs(Version, stdout); return 0;
    case RunMode::BadOption:
      fprintf(stderr, "kel: %s; try 'kel --help'\n", line.Problem.c_str());
      return 2;
    default: return -1;
  }
}

int RunCmdLine(const CmdLine& line) {
  if (line.Mode == RunMode::Batch) return RunBatch(line.Sources);
  return RunInterpreter();
}
