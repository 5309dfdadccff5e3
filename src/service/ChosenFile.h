// ChosenFile - a file the application names in a request, as a file reference: checked against
// the disk before anything is read from it, so that a request can read only what it claims to.
#pragma once

#include <filesystem>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class ChosenFile {
public:
  // The canonical path of what the reference names, when it still names the same file or folder.
  // Errors: not a file reference, nothing there any more or another file in its place.
  [[nodiscard]] static Expected<std::filesystem::path> existing(const Value& reference);
  // The same, for a regular file only.
  [[nodiscard]] static Expected<std::filesystem::path> regularFile(const Value& reference);
};

}  // namespace tessivane
