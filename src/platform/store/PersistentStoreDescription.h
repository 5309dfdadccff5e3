// PersistentStoreDescription - where a store lies and how to open it.
#pragma once

#include <chrono>
#include <filesystem>

namespace tessivane {

struct PersistentStoreDescription {
  std::filesystem::path url;  // the SQLite file; its "-wal" and "-shm" companions lie beside it
  bool readOnly = false;      // a read-only store is never created, changed or given keys
  // How long a call waits for another connection's write lock before it answers timedOut.
  std::chrono::milliseconds busyTimeout{10'000};
};

}  // namespace tessivane
