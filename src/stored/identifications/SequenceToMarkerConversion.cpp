// SequenceToMarkerConversion - the types of conversion of identified peptides into markers, and the
// settings of converting a search result or a search group.
#include "stored/identifications/SequenceToMarkerConversion.h"

#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"

namespace tessivane {

const std::vector<std::string>& SequenceToMarkerConversion::typesOfConversion() {
  static const std::vector<std::string> names{
      "y-ions",
      "y-ions above the precursor m/z",
      "y-ions above the precursor m/z + 1",
      "y-ions above the precursor m/z - 1",
      "y- and b-ions",
      "y- and b-ions above the precursor m/z",
      "y- and b-ions above the precursor m/z + 1",
      "y- and b-ions above the precursor m/z - 1",
  };
  return names;
}

SequenceToMarkerSettings SequenceToMarkerSettings::of(const DatabaseSearchResult& result) {
  const std::optional<std::string> name = result.databaseSearchResultName();
  return {.databaseSearchID = result.objectID(), .databaseSearchName = name, .markerGroupName = name};
}

SequenceToMarkerSettings SequenceToMarkerSettings::of(const DatabaseSearchJoin& group) {
  const std::optional<std::string> name = group.name();
  return {.databaseSearchGroupID = group.objectID(), .databaseSearchName = name, .markerGroupName = name};
}

}  // namespace tessivane
