// FoundationsArchiveTypes - registers the archivable types and records of the foundations.
#include "foundations/FoundationsArchiveTypes.h"

#include "foundations/Color.h"
#include "foundations/DataPoint.h"
#include "foundations/Structs.h"

namespace tessivane {

// Classes are registered under their typeName with the function that decodes them, so DataPoint is
// found by the name its archiveTypeName returns. Records have no decoder here, just their type
// encoding and a number.
void registerFoundationsArchiveTypes(ArchiveRegistry& registry) {
  registry.registerType(std::string(Color::typeName), &Color::decodeWithCoder);
  registry.registerType(std::string(DataPoint::typeName), &DataPoint::decodeWithCoder);
  registry.registerRecordType(std::string(intervalTypeEncoding), 16);
  registry.registerRecordType(std::string(chromPeakModelParametersTypeEncoding), 33);
}

}  // namespace tessivane
