// Helpers of the store tests: containers on a temporary store file, raw SQLite access to that file,
// the query plan of a fetch.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/store/TestModel.h"

struct sqlite3;

namespace tessivane {
class PersistentStore;
class Predicate;
}  // namespace tessivane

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

// SQLite's query plan (the detail lines) of the statement a fetch of the entity's objects (with its
// sub-entities) that match predicate runs in store.
[[nodiscard]] Expected<std::string> queryPlanOfFetch(PersistentStore& store, std::string_view entityName,
                                                     const Predicate& predicate);

// The first sample label that each of depth reads of store sees, the reads open at once, one inside
// the other's open statement: each reads on a connection of its own.
std::vector<std::string> sampleLabelsOfNestedReads(PersistentStore& store, int depth);

// The bytes of a file ("" when it cannot be read), to show that a refused file was left alone.
std::string fileContents(const std::filesystem::path& path);

}  // namespace tessivane::testing
