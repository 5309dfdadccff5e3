// DeletionInfoFolder - the info files of the deletion program in the temporary folder.
#include "tidekeeper/DeletionInfoFolder.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <system_error>

#include "foundations/ErrorSupport.h"
#include "foundations/protocols/DeletionInfoFile.h"
#include "platform/io/AtomicFileWriter.h"
#include "platform/core/Log.h"
#include "tidekeeper/LogCategory.h"
#include "tidekeeper/TidekeeperErrors.h"
#include "tidekeeper/TidekeeperLog.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// The error the application is shown; the cause goes to the log.
Error infoFileNotWritten(const fs::path& folder, std::string_view cause) {
  logError(tidekeeperLogCategory, fmt::format("No deletion info file was written into {}: {}", folder.string(), cause));
  return customErrorWithDomainCodeErrorMessage(std::string(TidekeeperErrors::domain),
                                               TidekeeperErrors::infoFileNotWrittenCode,
                                               std::string(TidekeeperErrors::infoFileNotWrittenMessage));
}

// The temporary file of contents in folder; the folder is made once when the first try fails.
Expected<AtomicFileWriter> stagedContents(const fs::path& folder, const Data& contents) {
  const fs::path first = folder / DeletionInfoFile::fileName();
  Expected<AtomicFileWriter> writer = AtomicFileWriter::open(first);
  // Any failed open leads here, not just a missing folder. Making a folder that already exists
  // sets no error, so another cause, such as denied access, shows up again at the second open,
  // whose error is then returned.
  if (!writer) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return unexpected(Error::io(fmt::format("cannot create {}: {}", folder.string(), error.message())));
    writer = AtomicFileWriter::open(first);
    if (!writer) return unexpected(writer.error());
  }
  if (Expected<void> written = writer->write(contents); !written) return unexpected(written.error());
  return writer;
}

}  // namespace

Expected<fs::path> DeletionInfoFolder::writeInfoFile(const std::vector<ManagedObjectID>& deletedObjectIDs,
                                                     bool chromatogramDeleted) const {
  DeletionInfoFile info{.chromatogramDeleted = chromatogramDeleted};
  info.uris.reserve(deletedObjectIDs.size());
  for (const ManagedObjectID& id : deletedObjectIDs) info.uris.push_back(Url{id.uriRepresentation()});
  // The whole contents are staged before a final name is tried, so a failed write ends the call
  // with no name taken.
  Expected<AtomicFileWriter> writer = stagedContents(folder_, info.encode());
  if (!writer) return unexpected(infoFileNotWritten(folder_, writer.error().message()));
  // Here -1 stands for the name without a number: -1 gives tidekeeper.info, 0 gives
  // tidekeeper_0.info, and the last turn tries lastNumber itself, since the bound is inclusive.
  for (int number = -1; number <= DeletionInfoFile::lastNumber; ++number) {
    const fs::path name =
        folder_ / DeletionInfoFile::fileName(number < 0 ? std::nullopt : std::optional<int>(number));
    Expected<bool> linked = writer->commitWithoutReplacing(name);
    // An error ends the search at once, while false means only that the name was taken: the next
    // number is then tried with the same staged file, without writing the contents again.
    if (!linked) return unexpected(infoFileNotWritten(folder_, linked.error().message()));
    if (*linked) return name;
  }
  return unexpected(infoFileNotWritten(
      folder_, fmt::format("every name from {} to {} is taken", DeletionInfoFile::fileName(),
                           DeletionInfoFile::fileName(DeletionInfoFile::lastNumber))));
}

bool DeletionInfoFolder::infoFilesPresent() const {
  std::error_code error;
  // A failed open or step sets error instead of throwing, and the condition tests it before an
  // entry is read, so the walk ends there and the answer is false.
  for (fs::directory_iterator entries(folder_, error); !error && entries != fs::directory_iterator();
       entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') || !DeletionInfoFile::isInfoFileName(name)) continue;
    std::error_code statusError;
    // symlink_status looks at the entry itself, so a link to a regular file does not count. The
    // separate statusError keeps an entry that vanished meanwhile from ending the walk.
    if (entry.symlink_status(statusError).type() == fs::file_type::regular && !statusError) return true;
  }
  return false;
}

}  // namespace tessivane
