// Evaluation through Apply: forms over a large sequence and a deep
// recursion of a user-style definition, parsed from text as at the prompt.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "defs/parser.h"
#include "eval/apply.h"
#include "interp/commands.h"
#include "interp/errors.h"
#include "storage/strings.h"
#include "syntax/reader.h"
#include "tree/node.h"

namespace {
void Setup() {
  if (RootNode) return;
  InitStrings();
  InitNode();
  RegisterBuiltins();
}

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

void Run(benchmark::State& state, const char* object, const char* function, int64_t items) {
  Setup();
  Val f = Parse(function, true);
  for (auto _ : state) {
    ErrorFlag = 0;
    Val x = Parse(object, false);
    Apply(x, f);
    benchmark::DoNotOptimize(x.Tag);
    RepTag(x, BOTTOM);
  }
  RepTag(f, BOTTOM);
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_EachAdd1(benchmark::State& state) {
  Run(state, "1000000", "/sys/iota | EACH /math/arith/add1 END | /math/arith/sum", 1000000);
}
BENCHMARK(BM_EachAdd1)->Unit(benchmark::kMillisecond);

void BM_InsertPlus(benchmark::State& state) {
  Run(state, "1000000", "/sys/iota | INSERT /math/arith/+ END", 1000000);
}
BENCHMARK(BM_InsertPlus)->Unit(benchmark::kMillisecond);

void BM_FilterOdd(benchmark::State& state) {
  Run(state, "1000000", "/sys/iota | FILTER /math/logic/odd END | /sys/length", 1000000);
}
BENCHMARK(BM_FilterOdd)->Unit(benchmark::kMillisecond);

void BM_WhileCount(benchmark::State& state) {
  Run(state, "0", "WHILE [/sys/id, #1000000] | /math/logic/< DO /math/arith/add1 END", 1000000);
}
BENCHMARK(BM_WhileCount)->Unit(benchmark::kMillisecond);
}  // namespace

