// StoredArchiveTypes - registers the archivable value types of the stored data.
#include "stored/StoredArchiveTypes.h"

#include "foundations/FoundationsArchiveTypes.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/DataPointsObject.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {

// Pairs the type name of each stored value class with that class's static decoder, so that a
// registry can find the decoder by name; the foundations' types go into the same registry first,
// through their own registration function.
void registerStoredArchiveTypes(ArchiveRegistry& registry) {
  registerFoundationsArchiveTypes(registry);
  registry.registerType(std::string(ChromatographicDataPoint::typeName), &ChromatographicDataPoint::decodeWithCoder);
  registry.registerType(std::string(DataPointsObject::typeName), &DataPointsObject::decodeWithCoder);
  registry.registerType(std::string(IonVolume::typeName), &IonVolume::decodeWithCoder);
}

}  // namespace tessivane
