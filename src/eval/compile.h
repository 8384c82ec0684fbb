// The compiled engine: a function expression lowered once to a block of
// nodes (eval/nodes.h lists their kinds), each with its children, handler,
// parameter, selector index or called node resolved, and a pointer back to
// the expression it came from. The expression stays the truth: trace lines,
// error reports, printing, def and functions as data all use it, and
// whatever a node cannot do it hands to the walker (Apply) on its
// expression, so output is the walker's.
//
// The rules every node follows: read-only nodes compute on a borrowed
// argument and never copy it (eval/borrow.cpp), and so does a call of a
// user function whose definition is read-only (its calls of itself count
// as read-only where its body is), and a composition reading a
// construction of read-only elements, made up on the stack; a block is
// marked again when a definition it calls is loaded, or a path in it
// bound, while it runs; [a,b] | op with op a pair
// primitive is one binary node whatever a and b are, building the pair only
// when op must report; a construction on a list held once with as many
// elements reuses its cells, and FILTER takes its cells through storage's
// list source (eval/pipes.cpp); a construction of read-only parts (or of
// calls on read-only arguments, run after its values), an IF chain of
// read-only tests, and a WHILE over a state held once whose body is such,
// run as code over registers (eval/code.h), tidied once made
// (eval/codetidy.cpp); steps that pass a sequence along (a source,
// EACH and FILTER steps, an INSERT end) run element by element with no
// sequence between (eval/pipeline.cpp). Each fast path has one fallback:
// the general path that reports exactly as the walker does.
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
// Paths that name existing function nodes are resolved when lowering (and
// bound in place when first applied, as the walker binds them); a path no
// node answers yet is left to the walker, and the definition is compiled
// again once it has been bound. A replaced block stays until the definition
// is dropped, since applications further up the stack may still run it.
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
#include <string>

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

// For tests: the nodes the function expression f lowers to, one a line,
// indented by nesting: the kind, then what the node calls or picks, "ro"
// when borrowed evaluation applies and the shape it takes as an operand
// (eval/nodes.h). Lowering may resolve names in f.
std::string DumpCompiled(Val& f);
