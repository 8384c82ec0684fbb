// The compiled engine: a function expression turned once into a tree of
// ready nodes, each with direct pointers to its children and its handler,
// parameter, constant or selector index already resolved, and a pointer back
// to the list-cell expression it came from. The expression stays the truth:
// trace lines, error reports, printing, def and functions as data all use it,
// and whatever a compiled node cannot do as cheaply as the walker (Apply),
// it hands to the walker on its expression, so output is the walker's.
//
// What a compiled node owns: nothing but its own memory. It points into the
// expression (which holds the references on nodes and constants) and to the
// function nodes it calls. A definition's nodes are one block from the host
// allocator, counted against the pools' ceiling (AllocHostBlock), owned by
// the function node's `Compiled`.
//
// When it is made: on a user function's first application through Apply,
// and for the function expression of show and apply (a block freed right
// after). A block that cannot be allocated leaves the walker in charge.
// Paths are never bound here (binding is visible in printed expressions):
// a path stays a node that asks the walker, and once the walker has bound it
// the definition is compiled again, so its calls can be specialised. The
// replaced block stays until the definition is dropped, since applications
// further up the stack may still be running it.
//
// What the nodes do beyond the walker's forms: [a,b] | op with op one of
// the pair arithmetic, comparison or equality primitives computes on the
// two values and builds the pair only for the primitive's report (so do
// EACH op END and the steps of INSERT op END, and EACH op END | INSERT op2
// END folds with no sequence between); id, constants, selectors, null,
// length, the type tests and such fused steps are "pure" and computed on
// the borrowed argument, which is how IF, WHILE and FILTER test it; a
// construction fills such elements straight into their cells and gives
// its last element the argument itself, so a value held once is changed in
// place. [length,#k] | a comparison counts no further than
// k + 1. distl | FILTER p END with p pure tries p on each pair made up on
// the stack and builds only the pairs kept; trans | EACH op END | INSERT
// op END takes two rows side by side. FILTER keeps the cells of a list it
// alone holds, and EACH of a selector over pairs held once keeps the cells
// picked. Whenever a fused path cannot compute, its steps run as written.
// Numbers follow the primitives' own routines (prims/arith.h,
// prims/logic.h). EXIT> lines, reports, CurrentFn before any primitive
// that can report, and ApplyDepth for each line are the walker's.
//
// When it is dropped: whenever the definition can change, through SetDef
// (tree/node.h), the one routine that replaces a node's Def: ed, rm, the
// re-reading of imports (FlushDir, ImportName) and loading. None of these
// runs while that definition is being evaluated.
//
// The compiled engine runs only while nothing is traced (TracedFuncs is 0,
// so TraceFlag stays 0): a traced run is the walker's from its start.
// Setting KEL_WALKER=1 in the environment (read once at start-up) makes the
// walker run everything, so tests and benchmarks can compare the two.
#pragma once
#include <cstddef>

#include "storage/val.h"

struct Node;

extern bool WalkerOnly;

// For tests: the largest block compiling may take; a larger one counts as
// refused by the allocator.
extern size_t CompiledBlockLimit;

// Reads KEL_WALKER and installs the dropping of compiled definitions.
void InitCompile();

// Applies a function node's loaded definition to x, compiled when the
// engine may run, else by the walker; ApplyDepth is already raised.
void ApplyDef(Node* n, Val& x);

// Applies the function expression f to x as Apply does, compiling it for
// this one application (show and apply).
void ApplyExpr(Val& x, Val& f);
