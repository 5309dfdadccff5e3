// LinkResolution - where a path really leads, worked out one component at a time.
//
// The library's weakly_canonical() takes a symbolic link whose target does not exist yet for a new
// name, so a dangling link seems to stay where it lies while a file made through it lands at its
// target. Here every link met on the way is replaced by its target, whether the target exists or
// not. Thread-safe; the answer describes the file system at the time of the call.
#pragma once

#include <filesystem>

#include "platform/core/Error.h"

namespace tessivane {

// The absolute location path leads to with every symbolic link replaced by its target; components
// from the first missing one on are taken as names (".." removes the name before it). An error
// when links nest more than 40 deep (a loop) or a component cannot be examined.
[[nodiscard]] Expected<std::filesystem::path> resolvedLocation(const std::filesystem::path& path);

// The location a relative path leads to from a folder already resolved as above, without
// examining the folder's own components again.
[[nodiscard]] Expected<std::filesystem::path> resolvedLocationFrom(const std::filesystem::path& resolvedFolder,
                                                                   const std::filesystem::path& relative);

// Whether path, resolved as above, lies strictly inside folder (resolved the same way).
bool leadsInside(const std::filesystem::path& path, const std::filesystem::path& folder);
// The same for a relative path from a folder already resolved.
bool leadsInsideResolvedFolder(const std::filesystem::path& relative, const std::filesystem::path& resolvedFolder);

}  // namespace tessivane
