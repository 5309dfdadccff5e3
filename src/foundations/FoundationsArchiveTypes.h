// FoundationsArchiveTypes - registers the archivable types and records of the foundations
// (Color, DataPoint, Interval, ChromPeakModelParameters) with an archive registry; programs call it at
// start. Registering twice is harmless.
#pragma once

#include "platform/archive/ArchiveRegistry.h"

namespace tessivane {

void registerFoundationsArchiveTypes(ArchiveRegistry& registry = ArchiveRegistry::shared());

}  // namespace tessivane
