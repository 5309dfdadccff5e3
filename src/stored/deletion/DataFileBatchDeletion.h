// DataFileBatchDeletion - batch deletion of stored objects that also removes the data points files
// of the derived spectra it deletes.
//
// A spectrum acquired in a run (or a run's fragment spectrum) keeps its file in the run's data
// folder, which goes with the run; a derived spectrum (a trace, a sum, a copy) owns its file. Batch
// deletion loads no objects, so their deletion hooks never run: the files of the derived spectra of
// each slice are looked up before the slice is deleted and removed once it has committed, confined
// to the data library. A file of a slice that failed stays with its row.
#pragma once

#include <optional>
#include <string>

#include "foundations/BatchDeletionResult.h"

namespace tessivane {

class ManagedObjectContext;
struct FetchRequest;

// batchDeleteWithFetch (foundations/BatchDeletion.h), and for a request of spectra the removal of
// the deleted derived spectra's files, except those inside keptFolder (library-relative), which go
// with that folder. The process's data library places the files; without one they stay.
BatchDeletionResult batchDeleteWithDataFiles(ManagedObjectContext& context, FetchRequest& request,
                                             const std::optional<std::string>& keptFolder = std::nullopt);

}  // namespace tessivane
