// TextImportTestSupport - the store, files and runs that the tests of the three text imports share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "textimport/TextFileDescription.h"

namespace tessivane::testing {

// Calls the progress window's Cancel button when the indicator has been advanced `steps` times.
class CancellingProgressManager final : public ProgressManager {
public:
  explicit CancellingProgressManager(int steps) : stepsBeforeCancel_(steps) {}

protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) ++steps_;
  }
  void presented(const ProgressUpdate* update) override {
    if (update != nullptr && update->kind == ProgressUpdate::Kind::incrementIndicator && steps_ == stepsBeforeCancel_)
      cancel();
  }

private:
  const int stepsBeforeCancel_;
  int steps_ = 0;  // written under the manager's lock, read after it on the same thread
};

// Table files of the tests, in a folder removed afterwards.
class TextTableFiles : public ::testing::Test {
protected:
  std::filesystem::path file(std::string_view name, std::string_view text) {
    std::filesystem::path path = folder_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TemporaryFolder folder_;
};

class TextImportTest : public TextTableFiles {
protected:
  static constexpr std::chrono::minutes importPatience{5};

  void SetUp() override { delegate_.openStore(tessivaneModel()); }

  // Runs the operation on a queue of its own while this (the main) thread serves the main queue.
  void run(const std::shared_ptr<Operation>& operation) {
    OperationQueue queue;
    ASSERT_TRUE(queue.addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, importPatience));
  }

  std::size_t progressSteps(ProgressUpdate::Kind kind) const {
    std::size_t steps = 0;
    for (const ProgressUpdate& update : progress_->updates()) steps += update.kind == kind ? 1 : 0;
    return steps;
  }

  ManagedObjectContext& mainContext() { return delegate_.managedObjectContext(); }

  // The objects of the entity that the main context sees.
  template <typename T>
  std::vector<T*> fetched(std::string_view entityName) {
    Expected<ObjectList> found = mainContext().executeFetchRequest({.entityName = std::string(entityName)});
    EXPECT_TRUE(found.has_value());
    std::vector<T*> objects;
    for (ManagedObject* object : found.value_or(ObjectList{})) objects.push_back(static_cast<T*>(object));
    return objects;
  }

  TestProcessDelegate delegate_;
  std::shared_ptr<RecordingProgressManager> progress_ = std::make_shared<RecordingProgressManager>();
};

}  // namespace tessivane::testing
