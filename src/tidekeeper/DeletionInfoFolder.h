// DeletionInfoFolder - the folder where the deletion program leaves its info files for the
// application (DeletionInfoFile): the store directory's temporary folder.
//
// A file is written under a temporary name and then linked to the first free name among
// "tidekeeper.info" and "tidekeeper_0.info" to "tidekeeper_999.info": a name that anything holds (a
// file, a folder, a link), or that another writer takes meanwhile, is never replaced, and the next
// one is tried. So the application, which reads and removes the files, never sees half a file, and
// no file is lost to another writer. The folder is created when missing.
//
// Called from one thread at a time; other processes may work on the folder meanwhile.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DeletionInfoFolder {
public:
  explicit DeletionInfoFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // Writes the info file of deletedObjectIDs (their URIs, in this order) and the flag; answers its
  // path. Every failure is the error "Tidekeeper" 3, and no file is left then.
  [[nodiscard]] Expected<std::filesystem::path> writeInfoFile(const std::vector<ManagedObjectID>& deletedObjectIDs,
                                                              bool chromatogramDeleted) const;

  // Whether the folder holds an info file: a regular file, not hidden, whose name begins with
  // "tidekeeper" and ends with ".info". False when the folder cannot be read.
  bool infoFilesPresent() const;

private:
  std::filesystem::path folder_;
};

}  // namespace tessivane
