// Helpers of the store tests: containers on a temporary store file, raw SQLite access to that file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/store/TestModel.h"

struct sqlite3;

namespace tessivane::testing {

std::unique_ptr<PersistentContainer> makeContainer(const std::filesystem::path& path, bool readOnly = false,
                                                   std::chrono::milliseconds busyTimeout = std::chrono::seconds(10));
// makeContainer, then loadPersistentStores(); fails the test (and answers nullptr) on an error.
std::unique_ptr<PersistentContainer> openContainer(const std::filesystem::path& path, bool readOnly = false,
                                                   std::chrono::milliseconds busyTimeout = std::chrono::seconds(10));

// A plain SQLite connection to a store file, for looking behind the store's back.
class RawDatabase {
public:
  explicit RawDatabase(const std::filesystem::path& path);
  ~RawDatabase();
  void execute(const std::string& sql);
  std::int64_t count(const std::string& sql);
  // When this is the last connection, closing leaves the write-ahead log as it is (not
  // checkpointed), as a process that ended without closing the store would.
  void keepWriteAheadLogOnClose();

private:
  sqlite3* database_ = nullptr;
};

// The bytes of a file ("" when it cannot be read), to show that a refused file was left alone.
std::string fileContents(const std::filesystem::path& path);

}  // namespace tessivane::testing
