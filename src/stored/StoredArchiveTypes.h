// StoredArchiveTypes - registers the archivable value types of the stored data
// (ChromatographicDataPoint, DataPointsObject) and those of the foundations they build on with an
// archive registry; programs call it at start. Registering twice is harmless.
#pragma once

#include "platform/archive/ArchiveRegistry.h"

namespace tessivane {

void registerStoredArchiveTypes(ArchiveRegistry& registry = ArchiveRegistry::shared());

}  // namespace tessivane
