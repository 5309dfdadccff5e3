// Encoding and decoding of boundary values, as messages between the programs carry them.
#include <benchmark/benchmark.h>

#include "platform/core/ValueCodec.h"

namespace tessivane {
namespace {

Value message(int spectra) {
  Value::Array files;
  for (int i = 0; i < spectra; ++i) {
    // Filled entry by entry: GCC 12 warns falsely about braced lists of variants in release builds.
    Value::Dictionary file;
    file.emplace("path", Value("/data/run.mzML"));
    file.emplace("index", Value(i));
    file.emplace("time", Value(i * 0.01));
    file.emplace("bookmark", Value(Data(64, 7)));
    files.emplace_back(std::move(file));
  }
  Value::Dictionary message;
  message.emplace("files", Value(std::move(files)));
  return Value(std::move(message));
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
