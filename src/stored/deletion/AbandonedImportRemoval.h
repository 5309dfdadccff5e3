// AbandonedImportRemoval - settles what imports left behind when their importer ended without the
// application hearing of the end. An import mark that no live import holds (ImportMark) belongs
// either to an import that never completed, whose run, text spectrum or search result is removed
// with everything that hangs on it and its folder; or to one that completed and whose reply was
// lost, whose object is kept and, where asked, answered so that the user can be told, its mark
// removed. Where nothing can be importing without a mark, run folders that no run names go too.
//
// Runs at the start of the application and of each import, before anything is imported, when the
// application sees a service end, and in the store clean-up; each time it also starts to empty
// what the trash of data folders still holds (DataFolderTrash).
//
// Call from any thread but the context's queue; context is a private context on the store.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DataLibrary;
class ManagedObject;
class ManagedObjectContext;

class AbandonedImportRemoval {
public:
  enum class UnnamedFolders {
    keep,    // another program may be filling a folder it has just made
    remove,  // no import runs: a folder no run names is a leftover
  };

  // The complete imports that are settled here: those whose reply can no longer come.
  class KeptImports {
  public:
    // None: their importer may still reply, and the application then announces them.
    static KeptImports none() { return KeptImports(Kind::none, 0); }
    // Those of every process: no import runs (the application's start).
    static KeptImports ofAnyProcess() { return KeptImports(Kind::anyProcess, 0); }
    // Those of the service process that has ended.
    static KeptImports ofProcess(pid_t process) { return KeptImports(Kind::process, process); }

    bool settles(pid_t importer) const { return kind_ == Kind::anyProcess || (kind_ == Kind::process && importer == process_); }

  private:
    enum class Kind { none, anyProcess, process };
    KeptImports(Kind kind, pid_t process) : kind_(kind), process_(process) {}
    Kind kind_;
    pid_t process_;
  };

  struct Outcome {
    std::int64_t removedRuns = 0;
    std::int64_t removedSpectra = 0;  // those of the removed runs and the text spectra
    std::int64_t removedSearchResults = 0;
    std::int64_t removedFolders = 0;
    // The runs, text spectra and search results removed, for the contexts that may hold them.
    std::vector<ManagedObjectID> removedObjects;
    // The objects of complete imports settled, whose import nobody announced.
    std::vector<ManagedObjectID> keptObjects;
    std::vector<Error> errors;  // what could not be removed stays for the next time

    bool removedAnything() const { return removedRuns + removedSpectra + removedSearchResults + removedFolders > 0; }
  };

  static Outcome removeLeftovers(ManagedObjectContext& context, const DataLibrary& library, UnnamedFolders unnamed,
                                 KeptImports kept = KeptImports::none());

  // Removes the marks of objects whose import the application has just announced: runs, text
  // spectra and search results. Call on the objects' context queue.
  static void settleAnnounced(std::span<ManagedObject* const> objects, const DataLibrary& library);
};

}  // namespace tessivane
