// Throughput of the default operation queue: independent operations, operations that wait for
// slices they queued on the same queue, and chains of dependent operations.
#include <atomic>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/BlockResultOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {
namespace {

void waitForAll(benchmark::State& state, OperationQueue& queue) {
  if (!queue.waitUntilAllOperationsAreFinished()) state.SkipWithError("waiting for the queue failed");
}

void BM_IndependentOperations(benchmark::State& state) {
  OperationQueue& queue = OperationQueue::defaultQueue();
  std::atomic<std::int64_t> sum{0};
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      (void)queue.addOperation(std::make_shared<BlockOperation>([&sum, i] { sum += i; }));
    }
    waitForAll(state, queue);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndependentOperations)->Arg(10'000)->UseRealTime();

// 64 parents, each queuing `slices` result operations on the same queue and waiting for them.
void BM_ParentsWaitingForSlices(benchmark::State& state) {
  OperationQueue& queue = OperationQueue::defaultQueue();
  const int slices = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int parent = 0; parent < 64; ++parent) {
      (void)queue.addOperation(std::make_shared<BlockOperation>([&queue, slices] {
        std::vector<std::shared_ptr<BlockResultOperation<int>>> parts;
        for (int slice = 0; slice < slices; ++slice) {
          parts.push_back(std::make_shared<BlockResultOperation<int>>([slice] { return std::optional<int>(slice); }));
          (void)queue.addOperation(parts.back());
        }
        int total = 0;
        for (const auto& part : parts) {
          if (part->waitUntilFinished()) total += part->result().value_or(0);
        }
        benchmark::DoNotOptimize(total);
      }));
    }
    waitForAll(state, queue);
  }
  state.SetItemsProcessed(state.iterations() * 64 * (slices + 1));
}
BENCHMARK(BM_ParentsWaitingForSlices)->Arg(16)->UseRealTime();

// Each operation depends on the one before it: the cost of handing over from one to the next.
void BM_DependencyChain(benchmark::State& state) {
  OperationQueue& queue = OperationQueue::defaultQueue();
  for (auto _ : state) {
    std::shared_ptr<Operation> previous;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      auto next = std::make_shared<BlockOperation>([] {});
      if (previous) (void)next->addDependency(previous);
      (void)queue.addOperation(next);
      previous = std::move(next);
    }
    waitForAll(state, queue);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DependencyChain)->Arg(1'000)->UseRealTime();

}  // namespace
}  // namespace tessivane
