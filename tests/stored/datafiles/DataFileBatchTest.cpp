// Files of a run written in bulk: written under their own names into the folder, never over an
// existing file, failures answered by name, a finish held up by no write queued after it began, and
// nothing written once the batch is drained.
#include "stored/datafiles/DataFileBatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/ops/OperationQueue.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DataFileBatchTest, WritesEveryFileAndAnswersTheFailuresByName) {
  testing::TemporaryFolder folder("file-batch");
  std::ofstream(folder.path() / "taken") << "kept";
  OperationQueue queue;
  DataFileBatch batch(folder.path(), &queue);
  for (int i = 0; i < 50; ++i) batch.write("file-" + std::to_string(i), Data(100 + i, static_cast<std::uint8_t>(i)));
  batch.write("taken", Data{1, 2, 3});
  batch.write("missing-folder/file", Data{1});
  std::vector<DataFileBatch::FailedFile> failed = batch.finishBatch();

  std::vector<std::string> names;
  for (const DataFileBatch::FailedFile& file : failed) names.push_back(file.name);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("taken", "missing-folder/file"));
  EXPECT_EQ(contentOf(folder.path() / "taken"), "kept") << "an existing file is never replaced";
  for (int i = 0; i < 50; ++i) EXPECT_EQ(contentOf(folder.path() / ("file-" + std::to_string(i))).size(), 100u + i);
  EXPECT_TRUE(batch.exists("file-7"));
  EXPECT_TRUE(batch.finishBatch().empty()) << "failures are answered once";
}

TEST(DataFileBatchTest, CopiesFilesWholeAndFailsTheCopyOfWhatCannotBeRead) {
  testing::TemporaryFolder folder("file-batch");
  testing::TemporaryFolder sources("file-batch-sources");
  const std::string large(300'000, 'x');
  std::ofstream(sources.path() / "large", std::ios::binary) << large;
  std::ofstream(sources.path() / "empty", std::ios::binary).flush();
  std::filesystem::create_directory(sources.path() / "folder");
  std::ofstream(folder.path() / "taken") << "kept";
  OperationQueue queue;
  DataFileBatch batch(folder.path(), &queue);
  batch.copy("large-copy", sources.path() / "large");
  batch.copy("empty-copy", sources.path() / "empty");
  batch.copy("missing-copy", sources.path() / "missing");
  batch.copy("folder-copy", sources.path() / "folder");
  batch.copy("taken", sources.path() / "large");
  std::vector<std::string> names;
  for (const DataFileBatch::FailedFile& file : batch.finishBatch()) names.push_back(file.name);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("missing-copy", "folder-copy", "taken"));
  EXPECT_EQ(contentOf(folder.path() / "large-copy"), large);
  EXPECT_EQ(contentOf(folder.path() / "empty-copy"), "");
  EXPECT_EQ(contentOf(folder.path() / "taken"), "kept");
  EXPECT_FALSE(batch.exists("missing-copy")) << "a failed copy leaves no file";
  EXPECT_FALSE(batch.exists("folder-copy"));
}

TEST(DataFileBatchTest, NamesAreTakenByTheFolderAsFirstListedAndByTheBatchsOwnWrites) {
  testing::TemporaryFolder folder("file-batch");
  std::ofstream(folder.path() / "before") << "kept";
  DataFileBatch batch(folder.path(), nullptr);
  EXPECT_FALSE(batch.isNameTaken("free"));
  std::ofstream(folder.path() / "later") << "made by someone else";
  batch.write("written", Data{1});
  batch.write("before", Data{2});
  EXPECT_TRUE(batch.isNameTaken("before"));
  EXPECT_TRUE(batch.isNameTaken("written"));
  EXPECT_FALSE(batch.isNameTaken("later")) << "answered from memory, never from the disk";
  EXPECT_FALSE(batch.isNameTaken("free"));
  EXPECT_TRUE(batch.exists("later"));
  std::vector<DataFileBatch::FailedFile> failed = batch.finishBatch();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed.front().name, "before");
  EXPECT_TRUE(DataFileBatch(folder.path() / "missing", nullptr).isNameTaken("x") == false)
      << "a folder that cannot be listed takes no names";
}

// Each round a writer gathers one file, lets a finish begin, queues one more just as the finish hands
// the first on, and then queues nothing until that finish has returned, as a worker that is
// cancelled stops: the later write must not be one the finish waits for, since nobody would hand
// it on.
TEST(DataFileBatchTest, AFinishNeverWaitsForAWriteGatheredAfterItBegan) {
  using namespace std::chrono_literals;
  testing::TemporaryFolder folder("file-batch");
  OperationQueue queue;
  DataFileBatch batch(folder.path(), &queue);
  constexpr int rounds = 400;
  std::atomic<int> gathered = -1;
  std::atomic<int> begun = -1;
  std::atomic<int> ended = -1;
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int round = 0; round < rounds && !stop.load(); ++round) {
      batch.write("first-" + std::to_string(round), Data{1});
      gathered.store(round);
      while (begun.load() < round && !stop.load()) std::this_thread::yield();
      batch.write("second-" + std::to_string(round), Data{2});
      while (ended.load() < round && !stop.load()) std::this_thread::yield();
    }
  });
  std::future<void> finishing = std::async(std::launch::async, [&] {
    for (int round = 0; round < rounds && !stop.load(); ++round) {
      while (gathered.load() < round && !stop.load()) std::this_thread::yield();
      begun.store(round);
      EXPECT_TRUE(batch.finishBatch().empty());
      ended.store(round);
    }
  });
  // Only a guard: the rounds take milliseconds. Draining hands the stranded write on, which ends
  // the finish that waits for it.
  const bool finishedAll = finishing.wait_for(120s) == std::future_status::ready;
  if (!finishedAll) {
    stop = true;
    batch.cancelAndDrain();
  }
  finishing.get();
  writer.join();
  EXPECT_TRUE(finishedAll) << "a finish waited for a write queued after it had begun";
}

TEST(DataFileBatchTest, NothingIsWrittenAfterTheBatchIsDrained) {
  testing::TemporaryFolder folder("file-batch");
  OperationQueue queue;
  ASSERT_TRUE(queue.setMaxConcurrentOperationCount(1).has_value());
  DataFileBatch batch(folder.path(), &queue);
  for (int i = 0; i < 200; ++i) batch.write("file-" + std::to_string(i), Data(10, 1));
  batch.cancelAndDrain();
  const auto written = std::distance(std::filesystem::directory_iterator(folder.path()), {});
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished().has_value());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), written);
  EXPECT_EQ(batch.finishBatch().size(), 200u - static_cast<std::size_t>(written)) << "the writes not begun fail";
}

}  // namespace
}  // namespace tessivane
