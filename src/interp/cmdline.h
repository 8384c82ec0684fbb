// The program's command line: --help, --version, -e COMMAND and FILE
// operands (in GNU style, "--" ending the options), and the batch run of the
// files and commands given, in their order, with no banner, no prompt and
// nobody to answer questions. Without arguments the interpreter reads
// standard input as an interactive session.
#pragma once
#include <string>
#include <vector>

enum class RunMode { Interactive, Batch, Help, Version, BadOption };

// One source of commands in a batch run: a file, or the text of -e.
struct CommandSource {
  bool IsText;
  std::string Value;
};

struct CmdLine {
  RunMode Mode = RunMode::Interactive;
  std::vector<CommandSource> Sources;
  std::string Problem;  // what was wrong with a bad option
};

CmdLine ParseCmdLine(int argc, char** argv);

// Answers --help, --version and a bad option on the spot; returns the exit
// status, or -1 when the interpreter is to run.
int AnswerCmdLine(const CmdLine& line);

// Runs the interpreter as the command line asks; returns the exit status.
// A batch run ends with 2 when a file cannot be read (nothing is run then),
// 1 when an error was reported (see ReportCount), 0 otherwise.
int RunCmdLine(const CmdLine& line);
