// The file commands ed, rm, del and dir.
#include "interp/commands.h"

// The bodies of ed, rm, del and dir come with the definition files; until
// then a recognised word simply ends its command.
void EditRm(InStream&, int) {}
void DirCommand(InStream&) {}
