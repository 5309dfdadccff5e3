// StoredArchiveTypes - registers the archivable value types of the stored data.
#include "stored/StoredArchiveTypes.h"

#include "foundations/FoundationsArchiveTypes.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/DataPointsObject.h"

namespace tessivane {

void registerStoredArchiveTypes(ArchiveRegistry& registry) {
  registerFoundationsArchiveTypes(registry);
  registry.registerType(std::string(ChromatographicDataPoint::typeName), &ChromatographicDataPoint::decodeWithCoder);
  registry.registerType(std::string(DataPointsObject::typeName), &DataPointsObject::decodeWithCoder);
}

}  // namespace tessivane
