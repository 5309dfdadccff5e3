// PrecursorSelectionFiles - the process's installed panels of the precursor selection simulations.
#include "operations/precursors/PrecursorSelectionFiles.h"

#include <mutex>

namespace tessivane {
namespace {

// Keeps one process-wide shared pointer behind a mutex. installed copies it out under the lock, so
// a caller's panels stay alive even when install replaces them meanwhile; installing null takes
// them away again.
struct InstalledPrecursorSelectionFiles {
  std::mutex mutex;
  std::shared_ptr<PrecursorSelectionFiles> files;
};

InstalledPrecursorSelectionFiles& installedPrecursorSelectionFiles() {
  // Built on the first call, which the language makes safe between threads.
  static InstalledPrecursorSelectionFiles installed;
  return installed;
}

}  // namespace

std::shared_ptr<PrecursorSelectionFiles> PrecursorSelectionFiles::installed() {
  InstalledPrecursorSelectionFiles& installed = installedPrecursorSelectionFiles();
  std::lock_guard lock(installed.mutex);
  return installed.files;
}

void PrecursorSelectionFiles::install(std::shared_ptr<PrecursorSelectionFiles> files) {
  InstalledPrecursorSelectionFiles& installed = installedPrecursorSelectionFiles();
  std::lock_guard lock(installed.mutex);
  installed.files = std::move(files);
}

}  // namespace tessivane
