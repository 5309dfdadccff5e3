// Decoding speed of the binary arrays of mass spectra: Base64 text and zlib streams.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"

namespace tessivane {
namespace {

// Doubles of a smooth profile, compressible the way real m/z arrays are.
Data spectrumBytes(std::size_t points) {
  Data bytes(points * sizeof(double));
  for (std::size_t i = 0; i < points; ++i) {
    double mz = 400.0 + static_cast<double>(i) * 0.0125;
    std::memcpy(bytes.data() + i * sizeof(double), &mz, sizeof mz);
  }
  return bytes;
}

void BM_Base64Decode(benchmark::State& state) {
  std::string text = encodeBase64(spectrumBytes(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(decodeBase64(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(1'000'000);

void BM_Base64DecodeLines(benchmark::State& state) {
  std::string text = encodeBase64(spectrumBytes(static_cast<std::size_t>(state.range(0))), Base64Lines::crlfEvery76);
  for (auto _ : state) benchmark::DoNotOptimize(decodeBase64(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Base64DecodeLines)->Arg(1'000'000);

void BM_Base64Encode(benchmark::State& state) {
  Data bytes = spectrumBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(encodeBase64(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Base64Encode)->Arg(1'000'000);

// Throughput counted in inflated bytes, the size the reader ends up with.
void BM_ZlibInflate(benchmark::State& state) {
  Data bytes = spectrumBytes(static_cast<std::size_t>(state.range(0)));
  Data compressed = deflateZlib(bytes, 6).value();
  for (auto _ : state) benchmark::DoNotOptimize(inflateZlib(compressed, bytes.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["ratio"] = static_cast<double>(bytes.size()) / static_cast<double>(compressed.size());
}
BENCHMARK(BM_ZlibInflate)->Arg(1'000'000);

}  // namespace
}  // namespace tessivane
