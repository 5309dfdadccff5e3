// AbandonedImportRemoval - removes what imports that never completed left behind: a run whose data
// folder carries an import mark no live import holds (RunImportMark), with everything that hangs on
// it and its folder; a text spectrum's folder with such a mark, with the spectrum if it was saved;
// and, where nothing can be importing without a mark, run folders that no run names. Runs at the
// start of the application and of each import, before anything is imported, and in the store
// clean-up; each time it also starts to empty what the trash of data folders still holds
// (DataFolderTrash).
//
// Call from any thread but the context's queue; context is a private context on the store.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;
class ManagedObjectContext;

class AbandonedImportRemoval {
public:
  enum class UnnamedFolders {
    keep,    // another program may be filling a folder it has just made
    remove,  // no import runs: a folder no run names is a leftover
  };

  struct Outcome {
    std::int64_t removedRuns = 0;
    std::int64_t removedSpectra = 0;
    std::int64_t removedFolders = 0;
    std::vector<Error> errors;  // what could not be removed stays for the next start
  };

  static Outcome removeLeftovers(ManagedObjectContext& context, const DataLibrary& library, UnnamedFolders unnamed);
};

}  // namespace tessivane
