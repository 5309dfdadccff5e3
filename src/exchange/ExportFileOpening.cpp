// ExportFileOpening - an export's file, made beside its destination.
#include "exchange/ExportFileOpening.h"

#include <fmt/format.h>

#include <system_error>

namespace tessivane {

// Refuses a destination that is a folder before any temporary file is made, then opens the atomic
// writer and reports which of the two steps failed.
std::expected<AtomicFileWriter, ExportFileFailure> openExportFile(const std::filesystem::path& destination) {
  std::error_code ignored;
  // Looks at the link itself, so a link to a folder is not refused; a missing destination passes
  // too.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(destination, ignored)))
    return std::unexpected(ExportFileFailure{
        ExportFileFailure::Kind::folderInTheWay,
        Error::invalidArgument(fmt::format("\"{}\" is a folder", destination.string()))});
  Expected<AtomicFileWriter> file = AtomicFileWriter::open(destination);
  if (!file) return std::unexpected(ExportFileFailure{ExportFileFailure::Kind::notCreated, file.error()});
  return std::move(*file);
}

}  // namespace tessivane
