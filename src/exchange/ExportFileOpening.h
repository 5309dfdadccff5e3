// ExportFileOpening - the file an export streams into: written under a temporary name beside its
// destination and put in place only when whole (AtomicFileWriter), so that a file it replaces stays
// until the new one is complete, and a link at the destination is replaced, never followed.
#pragma once

#include <expected>
#include <filesystem>

#include "platform/core/Error.h"
#include "platform/io/AtomicFileWriter.h"

namespace tessivane {

struct ExportFileFailure {
  enum class Kind {
    folderInTheWay,  // a folder holds the destination's name: nothing can replace it
    notCreated,      // the temporary file cannot be made (no folder, no right to write, a full disk)
  };
  Kind kind;
  Error error;
};

[[nodiscard]] std::expected<AtomicFileWriter, ExportFileFailure> openExportFile(const std::filesystem::path& destination);

}  // namespace tessivane
