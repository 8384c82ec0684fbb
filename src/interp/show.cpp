// The commands depth, show and trace.
#include "interp/commands.h"

// The bodies of depth, show and trace come with the evaluator; until then a
// recognised word simply ends its command.
void DepthCommand(InStream&) {}
void ShowCommand(InStream&) {}
void TraceCommand(InStream&) {}
