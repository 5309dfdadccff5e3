// DataFolderTrash - takes data folders out of the library at once and removes them in the
// background. A run's folder holds a points file per spectrum: removed file by file it takes
// seconds to minutes on a busy disk, while a rename into the trash (a folder in the library's
// temporary data) takes no time, so that a cancelled import is gone as soon as its rows are.
//
// Removals run one at a time on a queue of their own. A process that ends before they are done
// leaves the rest in the trash, which the next clean-up of abandoned imports empties. Thread-safe.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;

class DataFolderTrash {
public:
  // The trash: this folder in the library's temporary data folder.
  static constexpr std::string_view folderName = "Removing";

  // Moves folder (a folder of library's data, checked by the caller) into the trash under a name of
  // its own and starts its removal. An error naming the folder when it cannot be moved; it then
  // stays where it was.
  [[nodiscard]] static Expected<void> discard(const DataLibrary& library, const std::filesystem::path& folder);
  // Starts the removal of what the trash of library holds: the rest of removals of processes that
  // ended before they were done.
  static void emptyLeftovers(const DataLibrary& library);
  // Returns once every removal this process has started has ended.
  static void waitUntilDone();
};

}  // namespace tessivane
