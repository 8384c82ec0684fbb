// Error reporting: the process-wide words ErrorFlag and InterruptCount, the
// node CurrentFn that primitive reports name, the shared argument messages,
// and the reporters. Nothing here unwinds: a reporter prints and returns, and
// the caller turns its value into bottom and passes it outwards.
#pragma once
#include <cstdint>

#include "storage/val.h"

struct InStream;

enum ErrorCode : uint16_t {
  ErrNone = 0,
  ErrInternal = 1,
  ErrListCells = 2,
  ErrStrCells = 3,
  ErrNodeCells = 4,
  ErrHostMemory = 5,  // memory outside the cell pools ran out
};

extern uint16_t ErrorFlag;
extern volatile int16_t InterruptCount;
extern Node* CurrentFn;

// The pools (and host memory) that ran out during the command, a bit for
// each ErrorCode; cleared with ErrorFlag before every command, and read only
// while ErrorFlag is set.
extern uint16_t ExhaustedPools;

// A pool that could not supply a cell: sets ErrorFlag to its code and prints
// its message, once for each pool in a command.
void ReportExhausted(ErrorCode code);

// Cells ran out during this command: whatever is under way ends with
// bottom, since its parts may be incomplete.
inline bool CellsRanOut() { return ErrorFlag != 0 && ExhaustedPools != 0; }

// Evaluation goes no further: an interrupt, or cells that ran out.
inline bool EvalStopped() { return InterruptCount != 0 || CellsRanOut(); }

// The number of error reports printed since start-up: by the reporters
// below, by the commands about their input, and by a program or file
// operation that failed. A batch run ends with status 1 when it is nonzero.
extern unsigned ReportCount;
void CountReport();

enum ArgMessage {
  MsgNotSequence = 0,
  MsgSequenceObject = 1,
  MsgObjectSequence = 2,
  MsgEmptySequence = 3,
  MsgArgBottom = 4,
};
extern const char* const ArgMessages[5];

bool ShouldReport(const Val& v);
void PrimError(const char* msg, Val& arg);
void FormError(Val& v, const char* msg, Node* form, ListCell* funs);
void DefError(const Val& f, const char* msg);
void InternalError(const char* msg);
void InputError(InStream& s, const char* msg);

// The name of the file whose commands are being run in a batch run, else
// null. The reports about a command's own text then begin with the file's
// name and the physical line they arose on ("f.fp:3: "), as compilers
// write them.
extern const char* ScriptName;
// Writes that beginning when there is a script to name.
void ScriptPlace();
// Counts a report about the text of a command and writes its place; false
// (nothing done) when the command was given up, whose text is not to be
// reported on.
bool CommandReport();
// Reports memory outside the pools running out the way the pools report
// exhaustion: a message on standard output and ErrorFlag set.
void HostMemoryError();

// Flushes standard output. The first failure to write it is reported once
// on the error stream; ExitStatus is then 1 (else 0).
void FlushOutput();
int ExitStatus();
