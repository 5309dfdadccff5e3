// ChromatogramFirstMap - the first intensity map of a freshly imported run.
#pragma once

#include <memory>

#include "stored/runs/ChromatogramMapData.h"

namespace tessivane {

class BlockOperation;
class Chromatogram;
class ProgressManager;

// Saves the context, then fills the run's first map (mapData) on the default operation queue in
// a private child of the main context of the services lent to the run's store, which it saves;
// answers the started operation (null when none were lent). Progress goes to importManager (may be null), which must
// outlive the operation. A map that cannot be made (no m/z range, a failed fill or save) is logged
// and is an error of the operation (errors()).
std::shared_ptr<BlockOperation> generateFirstMapWithImportManager(Chromatogram& run, ProgressManager* importManager,
                                                                  MapSize mapSize = defaultFirstMapSize);

}  // namespace tessivane
