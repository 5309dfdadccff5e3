// PersistentStoreDescription - where a store lies and how to open it.
#pragma once

#include <chrono>
#include <filesystem>

namespace tessivane {

struct PersistentStoreDescription {
  std::filesystem::path url;  // the SQLite file; its "-wal" and "-shm" companions lie beside it
  bool readOnly = false;      // a read-only store is never created, changed or given keys
  // A call that meets another connection's lock retries with growing pauses (1 ms up to 100 ms),
  // for at most busyTimeout and busyRetryLimit retries, then answers timedOut. Other processes'
  // saves are short transactions, so the defaults are rarely reached.
  std::chrono::milliseconds busyTimeout{10'000};
  int busyRetryLimit = 200;  // 0: fail at once
};

}  // namespace tessivane
