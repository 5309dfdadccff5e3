// StoreFile - a store file and its "-wal" and "-shm" companions as files: the checks and reads that
// need no open store, a new empty store, and moving a closed store.
//
// Nothing here deletes or overwrites a store: a call that fails leaves every file as it was (a move
// that fails half-way puts back what it had moved). Thread-safe (no shared state of its own).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/StoreMetadata.h"

namespace tessivane {

class StoreFile {
public:
  // The companions SQLite keeps beside a store in write-ahead-log mode: path + "-wal", path + "-shm".
  // They belong to the store: a store moved without them loses what was not yet checkpointed.
  static std::vector<std::filesystem::path> companionPaths(const std::filesystem::path& store);

  // An error naming the file when a file at path is no SQLite database, or is shorter than its
  // header says while no write-ahead log could hold the missing pages (a truncated copy, beside no
  // log or a log too short for them). A missing or empty file passes: a new store is made there.
  // A folder is an error.
  [[nodiscard]] static Expected<void> checkHeader(const std::filesystem::path& path);

  // The store's metadata, read without opening the store (one read-only connection, no schema
  // checks, nothing written). Errors name the file: missing, a folder, not SQLite, truncated,
  // damaged, not a store, incomplete metadata, or busy beyond the busy timeout and retry limit.
  [[nodiscard]] static Expected<StoreMetadata> readMetadata(const std::filesystem::path& path,
                                                            std::chrono::milliseconds busyTimeout = std::chrono::seconds(10),
                                                            int busyRetryLimit = 200);

  // True when a store with this metadata opens with model as it is: the same model version and the
  // same tables and columns.
  static bool isCompatible(const ManagedObjectModel& model, const StoreMetadata& metadata);
  // The same as an error that names the file at path and says what differs.
  [[nodiscard]] static Expected<void> checkCompatibility(const std::filesystem::path& path, const StoreMetadata& metadata,
                                                         const ManagedObjectModel& model);

  // Makes a new, empty store of model at path (in place of nothing or of an empty file, as a
  // program prepares it) and closes it again; answers its metadata. An existing non-empty file, a
  // folder or a missing parent folder is an error, and the path is left as it was.
  [[nodiscard]] static Expected<StoreMetadata> createEmptyStore(std::shared_ptr<const ManagedObjectModel> model,
                                                                const std::filesystem::path& path);

  // Moves a closed store and its companions from one path to another in the same file system.
  // Refused, with nothing moved: a store that is open in this process, a source that is no file,
  // a destination (or a destination companion) that exists. Closing in other processes is the
  // caller's business.
  [[nodiscard]] static Expected<void> move(const std::filesystem::path& from, const std::filesystem::path& to);
};

}  // namespace tessivane
