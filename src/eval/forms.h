// The twelve functional forms of /sys: their handlers, which work on the
// argument in place and apply the expressions of Funs with Apply, and their
// registration (which also sets the form node globals of tree/forms.h).
#pragma once

#include "storage/val.h"

void FF_C(Val& x, ListCell* funs);
void FF_Compose(Val& x, ListCell* funs);
void FF_Construct(Val& x, ListCell* funs);
void FF_Each(Val& x, ListCell* funs);
void FF_Fetch(Val& x, ListCell* funs);
void FF_Filter(Val& x, ListCell* funs);
void FF_If(Val& x, ListCell* funs);
void FF_Out(Val& x, ListCell* funs);
void FF_RInsert(Val& x, ListCell* funs);
void FF_SelectL(Val& x, ListCell* funs);
void FF_SelectR(Val& x, ListCell* funs);
void FF_While(Val& x, ListCell* funs);

// INSERT's steps on x, with step applying the form's function to each pair
// in place; FF_RInsert's steps are Apply's, the compiled engine's its own.
using FormStep = void (*)(Val& v, void* fn);
void RInsertSteps(Val& x, ListCell* funs, FormStep step, void* fn);

void InitForms();
