// FileSystemSyncPass - makes what was written to a file system durable with one sync pass
// (syncfs) that the callers of a process share.
//
// A pass covers every write that ended before the pass began. A caller therefore waits for a pass
// that begins after its call: when one is running, it waits for that one's end and then for the
// next, which one of the waiting callers begins for all of them. Callers that finish their writes
// at about the same time (the workers of one import, window after window) thus share a pass instead
// of each flushing the file system in turn. A failed pass fails every caller that waited for it.
//
// Thread-safe.
#pragma once

#include <filesystem>

#include "platform/core/Error.h"

namespace tessivane {

// Makes durable everything written to the file system of folder (an existing folder) before the
// call, the folder's entries included.
[[nodiscard]] Expected<void> syncFileSystemAfterWrites(const std::filesystem::path& folder);

}  // namespace tessivane
