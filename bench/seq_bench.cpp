// Sequence and string primitives on large sequences, called through their
// handlers: walks over iota, reverse by relinking, trans of a square matrix
// (private, and with every row held elsewhere too), distr of a shared
// sequence, cat of many rows, and explode and implode of a long string.
#include <benchmark/benchmark.h>

#include <string>

#include "interp/errors.h"
#include "prims/arith.h"
#include "prims/seq.h"
#include "prims/strprims.h"
#include "storage/strings.h"
#include "tree/node.h"

namespace {
void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  InitStrings();
  InitNode();
  InitArith();
  InitSeq();
}

Val Iota(int32_t n) {
  Val v;
  MakeInt(v, n);
  PrimIota(v, -1);
  return v;
}

// n rows, each its own private iota m.
Val Matrix(int32_t n, int32_t m) {
  Val v;
  v.Tag = LIST;
  v.List = nullptr;
  NewCells(&v.List, n);
  for (ListCell* c = v.List; c; c = c->Next) {
    MakeInt(c->Val, m);
    PrimIota(c->Val, -1);
  }
  return v;
}

void BM_IotaSum(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    Val v = Iota(1000000);
    PrimSum(v, -1);
    benchmark::DoNotOptimize(v.Float);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_IotaSum)->Unit(benchmark::kMillisecond);

void BM_IotaLength(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    Val v = Iota(1000000);
    PrimLength(v, -1);
    benchmark::DoNotOptimize(v.Int);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_IotaLength)->Unit(benchmark::kMillisecond);

void BM_Reverse(benchmark::State& state) {
  Setup();
  Val v = Iota(1000000);
  for (auto _ : state) {
    PrimReverse(v, -1);
    benchmark::DoNotOptimize(v.List);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
  RepTag(v, BOTTOM);
}
BENCHMARK(BM_Reverse)->Unit(benchmark::kMillisecond);

void BM_Trans(benchmark::State& state) {
  Setup();
  Val v = Matrix(1000, 1000);
  for (auto _ : state) {
    PrimTrans(v, -1);
    benchmark::DoNotOptimize(v.List);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
  RepTag(v, BOTTOM);
}
BENCHMARK(BM_Trans)->Unit(benchmark::kMillisecond);

// trans of pairs of rows that another holder keeps, as in an inner product.
void BM_TransSharedRows(benchmark::State& state) {
  Setup();
  Val rows = Matrix(2, 1000);
  for (auto _ : state) {
    Val v;
    CopyObject(v, rows);
    PrimTrans(v, -1);
    benchmark::DoNotOptimize(v.List);
    RepTag(v, BOTTOM);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
  RepTag(rows, BOTTOM);
}
BENCHMARK(BM_TransSharedRows)->Unit(benchmark::kMicrosecond);

void BM_DistrShared(benchmark::State& state) {
  Setup();
  Val s = Iota(50000);
  for (auto _ : state) {
    Val v;
    v.Tag = LIST;
    v.List = MakeList(s, 2);
    PrimDistr(v, -1);
    benchmark::DoNotOptimize(v.List);
    RepTag(v, BOTTOM);
  }
  state.SetItemsProcessed(state.iterations() * 50000);
  RepTag(s, BOTTOM);
}
BENCHMARK(BM_DistrShared)->Unit(benchmark::kMillisecond);

void BM_ExplodeImplode(benchmark::State& state) {
  Setup();
  std::string text(100000, 'x');
  for (auto _ : state) {
    Val v;
    v.Tag = STRING;
    v.String = MakeString(text.c_str());
    PrimExplode(v, -1);
    PrimImplode(v, -1);
    benchmark::DoNotOptimize(v.String);
    RepTag(v, BOTTOM);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ExplodeImplode)->Unit(benchmark::kMillisecond);

// patom of many integers, each result joined with a short word by implode.
void BM_PatomImplode(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    for (int32_t i = 1; i <= 100000; i++) {
      Val v;
      v.Tag = LIST;
      v.List = nullptr;
      NewCells(&v.List, 2);
      MakeInt(v.List->Val, i * 7);
      PrimPatom(v.List->Val, -1);
      v.List->Next->Val.Tag = STRING;
      v.List->Next->Val.String = MakeString("-x");
      PrimImplode(v, -1);
      benchmark::DoNotOptimize(v.String);
      RepTag(v, BOTTOM);
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PatomImplode)->Unit(benchmark::kMillisecond);

void BM_Cat(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    state.PauseTiming();
    Val v = Matrix(1000, 1000);
    state.ResumeTiming();
    PrimCat(v, -1);
    benchmark::DoNotOptimize(v.List);
    state.PauseTiming();
    RepTag(v, BOTTOM);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
