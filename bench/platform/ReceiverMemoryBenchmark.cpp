// The memory a service connection's receiver takes for what a peer sends: frames whose bytes stand
// for many values, deeply nested long keys refused by the schema check, and a stream of frames to
// a busy handler. Every allocation of the process is counted (operator new is replaced here), and
// each benchmark reports the peak above what was live before it, in MiB and as a multiple of the
// frame cap. The goal: a small multiple of the cap, whatever the peer sends.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/ConnectionMessage.h"
#include "platform/ipc/FrameWriter.h"
#include "platform/ipc/InterfaceDescription.h"
#include "platform/ipc/ServiceConnection.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* countedAllocation(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  std::size_t live = liveBytes.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void countedRelease(void* block) {
  if (block == nullptr) return;
  liveBytes.fetch_sub(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return countedAllocation(size);
}
void* operator new[](std::size_t size) {
  return countedAllocation(size);
}
void operator delete(void* block) noexcept {
  countedRelease(block);
}
void operator delete[](void* block) noexcept {
  countedRelease(block);
}
void operator delete(void* block, std::size_t) noexcept {
  countedRelease(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  countedRelease(block);
}

namespace tessivane {
namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;
const ConnectionConfiguration defaults;

// The limits a connection with the default configuration decodes its frames with.
DecodeLimits receiverLimits() {
  return DecodeLimits{.maxBytes = defaults.maxMessageBytes, .maxDecodedBytes = defaults.maxDecodedMessageBytes};
}

// Measures the peak of live memory above the level at its start.
class PeakScope {
public:
  PeakScope() : base_(liveBytes.load()) { peakBytes.store(base_); }
  std::size_t peakAbove() const { return peakBytes.load() - base_; }

private:
  std::size_t base_;
};

void report(benchmark::State& state, std::size_t peak, std::size_t frameBytes) {
  state.counters["peak_MiB"] = static_cast<double>(peak) / mebibyte;
  state.counters["peak_per_frame_byte"] = static_cast<double>(peak) / static_cast<double>(frameBytes);
  state.counters["peak_per_cap"] = static_cast<double>(peak) / static_cast<double>(defaults.maxMessageBytes);
}

// A call to "echo" whose one argument is an array of `count` zeros: one byte each.
Data zerosCall(std::size_t count) {
  Data frame =
      encodeCbor(Value(Value::Dictionary{{"kind", "call"}, {"id", 1}, {"method", "echo"}, {"values", Value::Array{}}}));
  frame.pop_back();  // the empty array of values, last in the map
  Data header{0x9A, static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
              static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
  frame.insert(frame.end(), header.begin(), header.end());
  frame.resize(frame.size() + count, 0x00);
  return frame;
}

// Frames of 1, 8 and 32 MiB of zeros: refused before decoding beyond the decoded bound; the
// unbounded decoder is shown at 1 MiB for comparison.
void BM_ZerosFrameDecoded(benchmark::State& state) {
  Data frame = zerosCall(static_cast<std::size_t>(state.range(0)) * mebibyte);
  bool bounded = state.range(1) != 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    DecodedMessage decoded = decodeConnectionMessage(frame, bounded ? receiverLimits() : DecodeLimits{});
    benchmark::DoNotOptimize(decoded);
    peak = std::max(peak, scope.peakAbove());
  }
  report(state, peak, frame.size());
}
BENCHMARK(BM_ZerosFrameDecoded)->Args({1, 0})->Args({1, 1})->Args({8, 1})->Args({32, 1})->Iterations(1);

// A message the bound lets through: one data value of 32 MiB, decoded whole.
void BM_LargeDataFrameDecoded(benchmark::State& state) {
  Data frame = ConnectionMessage::call(1, "echo", {Value(Data(32 * mebibyte, 7))}).encode();
  std::size_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    DecodedMessage decoded = decodeConnectionMessage(frame, receiverLimits());
    benchmark::DoNotOptimize(decoded);
    peak = std::max(peak, scope.peakAbove());
  }
  report(state, peak, frame.size());
}
BENCHMARK(BM_LargeDataFrameDecoded)->Iterations(1);

// 100 dictionaries deep (within the decoder's depth), each key 160 KiB, an integer at the bottom
// where only dictionaries are allowed: the check fails at the bottom, naming the path.
void BM_NestedLongKeysChecked(benchmark::State& state) {
  std::string key(160 << 10, 'k');
  Value nested(1);
  for (int level = 0; level < 100; ++level) {
    Value::Dictionary outer;
    outer.emplace(key, std::move(nested));
    nested = Value(std::move(outer));
  }
  Data frame = ConnectionMessage::call(1, "nested", {std::move(nested)}).encode();
  MethodDescription method = MethodDescription::call("nested", {ValueSchema::of({Value::Type::dictionary})}, {});
  std::size_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    DecodedMessage decoded = decodeConnectionMessage(frame, receiverLimits());
    if (!decoded.message) state.SkipWithError(decoded.message.error().message().c_str());
    Expected<void> checked = InterfaceDescription::checkArguments(method, decoded.message->values);
    if (checked) state.SkipWithError("the check passed");
    benchmark::DoNotOptimize(checked);
    peak = std::max(peak, scope.peakAbove());
  }
  report(state, peak, frame.size());
}
BENCHMARK(BM_NestedLongKeysChecked)->Iterations(1);

// Forty frames of 1 MiB of zeros, one way, to a handler that is busy until they are all sent or
// the sender has stalled for a second: the peak while the receiver holds what it may.
void BM_FramesToABusyHandler(benchmark::State& state) {
  InterfaceDescription interface("Sink", {MethodDescription::oneWay("note", {ValueSchema::any()})});
  Data frame = ConnectionMessage::oneWay("note", {Value(Value::Array(mebibyte, Value(0)))}).encode();
  std::size_t peak = 0;
  for (auto _ : state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) state.SkipWithError("no socket pair");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto exported = std::make_shared<ExportedObject>(interface);
    exported->setOneWayHandler("note", [released](Value::Array) { released.wait(); });
    PeakScope scope;
    auto connection = ServiceConnection::adopt(pair[0], PeerRequirement::sameUser(), {exported, interface}).value();
    connection->resume();
    FrameWriter writer(pair[1], defaults.maxMessageBytes);
    std::atomic<int> sent{0};
    auto sender = std::async(std::launch::async, [&] {
      for (int i = 0; i < 40 && writer.write(frame); ++i) ++sent;
    });
    int before = -1;
    while (before != sent.load() && sender.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
      before = sent.load();
    peak = std::max(peak, scope.peakAbove());
    state.counters["frames_taken_while_busy"] = sent.load();
    release.set_value();
    sender.wait();
    connection->invalidate();
    ::close(pair[1]);
  }
  report(state, peak, frame.size());
}
BENCHMARK(BM_FramesToABusyHandler)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tessivane
