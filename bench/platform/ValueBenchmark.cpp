// Encoding and decoding of boundary values, as messages between the programs carry them.
#include <benchmark/benchmark.h>

#include "platform/core/ValueCodec.h"

namespace tessivane {
namespace {

Value message(int spectra) {
  Value::Array files;
  for (int i = 0; i < spectra; ++i) {
    files.push_back(Value::Dictionary{{"path", "/data/run.mzML"}, {"index", i}, {"time", i * 0.01},
                                      {"bookmark", Data(64, 7)}});
  }
  return Value::Dictionary{{"files", std::move(files)}};
}

void BM_EncodeCbor(benchmark::State& state) {
  Value value = message(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(encodeCbor(value));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeCbor)->Arg(10'000);

void BM_DecodeCbor(benchmark::State& state) {
  Data bytes = encodeCbor(message(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(decodeCbor(bytes));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCbor)->Arg(10'000);

}  // namespace
}  // namespace tessivane
