// Evaluation, walked (Apply) and compiled (ApplyExpr, the engine of show):
// forms over a large sequence and a recursive user function, parsed from
// text as at the prompt.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "defs/parser.h"
#include "eval/apply.h"
#include "eval/compile.h"
#include "interp/commands.h"
#include "interp/errors.h"
#include "storage/strings.h"
#include "syntax/reader.h"
#include "tree/node.h"

namespace {
// A non-null RootNode skips the work, so each benchmark can call this first and the order they run
// in does not matter.
void Setup() {
  if (RootNode) return;
  InitStrings();
  InitNode();
  RegisterBuiltins();
}

// Reads the text through a FILE over a private copy, because fmemopen takes a writable buffer. The
// copy has to outlive the stream, so fclose comes before the return.
Val Parse(const std::string& text, bool expr) {
  std::string copy = text;
  FILE* f = fmemopen(copy.data(), copy.size(), "r");
  InStream s;
  OpenStream(s, RootNode, f);
  Val v;
  if (expr) ParseExpr(s, v);
  else ReadObject(s, v);
  fclose(f);
  return v;
}

// state.range(0): 0 walks, 1 compiles.
void Run(benchmark::State& state, const char* object, const char* function, int64_t items) {
  Setup();
  Val f = Parse(function, true);
  void (*apply)(Val&, Val&) = state.range(0) ? ApplyExpr : Apply;
  for (auto _ : state) {
    ErrorFlag = 0;
    // The object is parsed anew on each pass because apply leaves its result in x; this small
    // parse is part of the measured time.
    Val x = Parse(object, false);
    apply(x, f);
    benchmark::DoNotOptimize(x.Tag);
    RepTag(x, BOTTOM);
  }
  RepTag(f, BOTTOM);
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_EachAdd1(benchmark::State& state) {
  Run(state, "1000000", "/sys/iota | EACH /math/arith/add1 END | /math/arith/sum", 1000000);
}
BENCHMARK(BM_EachAdd1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_InsertPlus(benchmark::State& state) {
  Run(state, "1000000", "/sys/iota | INSERT /math/arith/+ END", 1000000);
}
BENCHMARK(BM_InsertPlus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FilterOdd(benchmark::State& state) {
  Run(state, "1000000", "/sys/iota | FILTER /math/logic/odd END | /sys/length", 1000000);
}
BENCHMARK(BM_FilterOdd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WhileCount(benchmark::State& state) {
  // The condition pairs the current value with 1000000 and compares them, so starting from 0 the
  // body runs 1000000 times, matching the item count.
  Run(state, "0", "WHILE [/sys/id, #1000000] | /math/logic/< DO /math/arith/add1 END", 1000000);
}
BENCHMARK(BM_WhileCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The naive double recursion, as a user function of its own node.
void BM_Fib(benchmark::State& state) {
  Setup();
  // Static, so that the second run (the other argument) reuses the node and its definition.
  static Node* fib = nullptr;
  if (!fib) {
    Val path = Parse("/bench/fib", true);
    BindPath(path, NodeFunc);
    fib = path.NodePtr;
    Val def = Parse(
        "IF [/sys/id,#2] | /math/logic/< THEN /sys/id ELSE "
        "[[/sys/id,#1] | /math/arith/- | /bench/fib, [/sys/id,#2] | /math/arith/- | /bench/fib] | "
        "/math/arith/+ END",
        true);
    SetDef(fib, def);
    RepTag(def, BOTTOM);
  }
  // Both variants call Apply here, so the engine is picked by this global flag; it is cleared
  // after the loop or later benchmarks would inherit it.
  WalkerOnly = state.range(0) == 0;
  Val f;
  f.Tag = NODE;
  f.NodePtr = fib;
  for (auto _ : state) {
    Val x;
    MakeInt(x, 20);
    Apply(x, f);
    benchmark::DoNotOptimize(x.Int);
  }
  WalkerOnly = false;
  // calls(n) = 1 + calls(n-1) + calls(n-2) with calls(0) = calls(1) = 1, which is 2*F(n+1) - 1;
  // for 20 that is 2*10946 - 1.
  state.SetItemsProcessed(state.iterations() * 21891);  // calls of fib 20
}
BENCHMARK(BM_Fib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace

