// EndedImportSettlement - what the application does about imports that ended before it heard of
// their end: those of an import service that terminated unexpectedly, and, at its start, those of
// every earlier session. On a worker, the leftovers of incomplete imports go and the complete imports
// whose reply was lost are kept (AbandonedImportRemoval); back on the main queue the removed objects
// leave the main context, the kept ones are announced ("dataLibraryChanged"), and the user hears
// what was removed and what was kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "stored/deletion/AbandonedImportRemoval.h"

namespace tessivane {

class MainQueue;

class EndedImportSettlement {
public:
  // What the user is told.
  struct Summary {
    std::vector<std::string> keptObjects;  // "the run "Run 1"", one for each complete import kept
    std::int64_t removedRuns = 0;
    std::int64_t removedSpectra = 0;
    std::int64_t removedSearchResults = 0;
    std::vector<Error> errors;  // what stays for the next start

    bool isWorthTelling() const {
      return !keptObjects.empty() || removedRuns + removedSpectra + removedSearchResults > 0 || !errors.empty();
    }
  };

  // The leftovers removed and the complete imports that kept settles; on a worker, not the main
  // thread. Requires: the services have a store and a data library.
  static AbandonedImportRemoval::Outcome settleLeftovers(const ProcessServices& services,
                                                         AbandonedImportRemoval::UnnamedFolders unnamed,
                                                         AbandonedImportRemoval::KeptImports kept);
  // Takes outcome into the main context and announces the kept objects; on the main thread.
  static Summary takeIn(const ProcessServices& services, const AbandonedImportRemoval::Outcome& outcome);
  // Both, the first on the default queue; tell runs on mainQueue with the summary.
  static void settleInBackground(const ProcessServices& services, MainQueue& mainQueue,
                                 AbandonedImportRemoval::KeptImports kept, std::function<void(const Summary&)> tell);

  // The informative text that tells summary, one line for each thing done.
  static std::string informativeText(const Summary& summary);
};

}  // namespace tessivane
