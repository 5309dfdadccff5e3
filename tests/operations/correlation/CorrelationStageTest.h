// CorrelationStageTest - a run store for the tests of the correlation's stages: eight threads
// allowed, a recording progress window for every operation made, and the helpers that run a stage
// on a thread of the default queue and read what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "support/stored/RunStoreTest.h"
#include "operations/correlation/ThreadKeptContext.h"

namespace tessivane::testing {

class CorrelationStageTest : public RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    delegate_.setMaximumNumberOfThreads(8);
    setProgressWindowFactory(delegate_.services(), [this] {
      progress = std::make_shared<RecordingProgressManager>();
      return progress;
    });
  }

  // Runs work on a thread of the default queue and waits for it.
  void onDefaultQueue(const std::function<void()>& work) {
    auto operation = std::make_shared<BlockOperation>(work);
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::seconds(120)));
  }

  // The progress steps of one, as the stages make them.
  std::size_t incrementsOfProgress() const {
    std::size_t count = 0;
    for (const ProgressUpdate& update : progress->updates())
      if (update.kind == ProgressUpdate::Kind::incrementIndicator && update.number == 1.0) ++count;
    return count;
  }

  static std::vector<std::int64_t> codesOf(const Operation& operation) {
    std::vector<std::int64_t> codes;
    for (const Error& error : operation.errors()) codes.push_back(error.code());
    return codes;
  }

  std::shared_ptr<RecordingProgressManager> progress;
};

}  // namespace tessivane::testing
