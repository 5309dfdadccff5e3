// Copying the write-ahead log into the store file: how far a copy gets, and the copying thread,
// which holds the writer's lock only when copies without it left frames behind.
#include "platform/store/LogCheckpointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/store/SqliteConnection.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using LogCopy = SqliteConnection::LogCopy;

class LogCheckpointerTest : public ::testing::Test {
protected:
  void SetUp() override {
    writer_ = open(SqliteConnection::Mode::readWriteCreate);
    ASSERT_NE(writer_, nullptr);
    ASSERT_TRUE(writer_->execute("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                                 "CREATE TABLE t (v BLOB)")
                    .has_value());
  }

  std::unique_ptr<SqliteConnection> open(SqliteConnection::Mode mode) {
    Expected<std::unique_ptr<SqliteConnection>> connection =
        SqliteConnection::open(path(), mode, SqliteConnection::BusyPolicy{});
    return connection ? std::move(*connection) : nullptr;
  }

  // Commits a row of 64 KiB: some twenty pages in the log.
  void commitRow() { ASSERT_TRUE(writer_->execute("INSERT INTO t VALUES (zeroblob(65536))").has_value()); }

  fs::path path() const { return folder_.path() / "store.sqlite"; }

  // Waits until the store file is larger than size; false when it does not grow within a few seconds.
  bool fileGrowsPast(std::uintmax_t size) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::file_size(path()) <= size)
      if (std::chrono::steady_clock::now() > deadline) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  }

  testing::TemporaryFolder folder_{"tessivane-log-checkpointer"};
  std::unique_ptr<SqliteConnection> writer_;
};

// A reader's snapshot keeps the frames committed after it in the log; without one, the copy
// reaches the end of the log. A connection that has never read copies too.
TEST_F(LogCheckpointerTest, ACopyTellsWhetherItReachedTheEndOfTheLog) {
  commitRow();
  const std::uintmax_t size = fs::file_size(path());
  std::unique_ptr<SqliteConnection> copier = open(SqliteConnection::Mode::readWrite);
  ASSERT_NE(copier, nullptr);
  EXPECT_EQ(copier->copyLogIntoFile(), LogCopy::wholeLog);
  EXPECT_GT(fs::file_size(path()), size);

  std::unique_ptr<SqliteConnection> reader = open(SqliteConnection::Mode::readOnly);
  ASSERT_NE(reader, nullptr);
  commitRow();
  ASSERT_TRUE(reader->execute("BEGIN; SELECT count(*) FROM t").has_value());
  commitRow();
  EXPECT_EQ(writer_->copyLogIntoFile(), LogCopy::partial);

  ASSERT_TRUE(reader->execute("COMMIT").has_value());
  EXPECT_EQ(writer_->copyLogIntoFile(), LogCopy::wholeLog);
}

// The test holds the writer's lock throughout: a copying thread that waited for it after the first
// request could not copy what the second asks for.
TEST_F(LogCheckpointerTest, CopiesThatReachTheEndOfTheLogLeaveTheWriterAlone) {
  std::mutex writeMutex;
  LogCheckpointer checkpointer(
      [this] { return SqliteConnection::open(path(), SqliteConnection::Mode::readWrite, SqliteConnection::BusyPolicy{}); },
      writeMutex);
  const std::unique_lock writing(writeMutex);  // let go before the checkpointer waits for its thread
  for (int request = 0; request < 2; ++request) {
    const std::uintmax_t size = fs::file_size(path());
    commitRow();
    checkpointer.request();
    EXPECT_TRUE(fileGrowsPast(size)) << "request " << request;
  }
}

}  // namespace
}  // namespace tessivane
