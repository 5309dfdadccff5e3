// Keyed archive encode and decode of many small objects (a point list as displays archive it).
#include <memory>

#include <benchmark/benchmark.h>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// One archived element, which carries its own coding in both directions. The keys "x", "y" and
// "index" must be the same in encodeWithCoder and decode, and the type name the same as the one
// BM_ArchiveDecode registers and passes to the unarchiver.
struct BenchPoint final : Archivable {
  float x = 0;
  float y = 0;
  std::int64_t index = 0;

  std::string_view archiveTypeName() const override { return "BenchPoint"; }
  void encodeWithCoder(KeyedArchiver& archiver) const override {
    archiver.encodeFloat("x", x);
    archiver.encodeFloat("y", y);
    archiver.encodeInteger("index", index);
  }
  static Expected<std::shared_ptr<Archivable>> decode(KeyedUnarchiver& unarchiver) {
    auto point = std::make_shared<BenchPoint>();
    Expected<float> x = unarchiver.decodeFloat("x");
    Expected<float> y = unarchiver.decodeFloat("y");
    Expected<std::int64_t> index = unarchiver.decodeInteger("index");
    // Checked before the values are dereferenced below; one field that fails to decode fails the
    // whole point.
    if (!x || !y || !index) return unexpected(Error::malformedInput("bad point"));
    point->x = *x;
    point->y = *y;
    point->index = *index;
    return point;
  }
};

// Builds the same list for a given count, so encode and decode work on equal data. While x and
// index grow with i, y starts again every 977 points: i = 978 gives x = 489, y = 3.25 and index
// 978.
ArchiveValue points(std::int64_t count) {
  ArchiveValue::Array array;
  array.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    auto point = std::make_shared<BenchPoint>();
    point->x = static_cast<float>(i) * 0.5f;
    point->y = static_cast<float>(i % 977) * 3.25f;
    point->index = i;
    array.emplace_back(std::move(point));
  }
  return array;
}

void BM_ArchiveEncode(benchmark::State& state) {
  ArchiveValue root = points(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    Data data = KeyedArchiver::archivedData(root);
    // Each pass encodes the same root, so the last size can stand for every pass in the byte total
    // below.
    bytes = data.size();
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ArchiveEncode)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ArchiveDecode(benchmark::State& state) {
  ArchiveRegistry registry;
  registry.registerType("BenchPoint", &BenchPoint::decode);
  // Encoded once ahead of the loop, so that the timing covers decoding alone.
  Data data = KeyedArchiver::archivedData(points(state.range(0)));
  for (auto _ : state) {
    Expected<ArchiveValue> decoded = KeyedUnarchiver::unarchivedValue(data, {"BenchPoint"}, registry);
    if (!decoded) state.SkipWithError(decoded.error().message().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ArchiveDecode)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
