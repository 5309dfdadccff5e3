// FileSync - the process-wide switch for flushing written files to the disk.
#include "platform/io/FileSync.h"

#include <atomic>

namespace tessivane {
namespace {

std::atomic<bool> syncEnabled{true};

}  // namespace

void setFileSyncEnabled(bool enabled) { syncEnabled.store(enabled, std::memory_order_relaxed); }

bool fileSyncEnabled() { return syncEnabled.load(std::memory_order_relaxed); }

}  // namespace tessivane
