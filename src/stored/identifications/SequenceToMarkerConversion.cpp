// SequenceToMarkerConversion - the settings of the conversion of identified peptides into markers.
#include "stored/identifications/SequenceToMarkerConversion.h"

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/extraction/ExistingObject.h"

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

SequenceToMarkerConversion::SequenceToMarkerConversion(ProcessServices services) : services_(std::move(services)) {}

void SequenceToMarkerConversion::setDatabaseSearchID(std::optional<ManagedObjectID> id) {
  databaseSearchID_ = std::move(id);
  if (!databaseSearchID_) return;
  ManagedObjectContext& main = services_.mainContext();
  std::optional<std::string> name;
  ignoreResult(main.performAndWait([&] {
    if (auto* result = existingObject<DatabaseSearchResult>(main, databaseSearchID_))
      name = result->databaseSearchResultName();
  }), "without a main thread the result's name stays unknown");
  if (!name) return;
  setDatabaseSearchName(name);
  setMarkerGroupName(name);
}

void SequenceToMarkerConversion::setDatabaseSearchGroupID(std::optional<ManagedObjectID> id) {
  databaseSearchGroupID_ = std::move(id);
  if (!databaseSearchGroupID_) return;
  ManagedObjectContext& main = services_.mainContext();
  std::optional<std::string> name;
  bool found = false;
  ignoreResult(main.performAndWait([&] {
    if (auto* join = existingObject<DatabaseSearchJoin>(main, databaseSearchGroupID_)) {
      name = join->name();
      found = true;
    }
  }), "without a main thread nothing is shown");
  if (!found) return;
  setDatabaseSearchName(name);
  setMarkerGroupName(name);
}

std::optional<std::string> SequenceToMarkerConversion::databaseSearchName() const {
  std::lock_guard lock(namesMutex_);
  return databaseSearchName_;
}
void SequenceToMarkerConversion::setDatabaseSearchName(std::optional<std::string> name) {
  std::lock_guard lock(namesMutex_);
  databaseSearchName_ = std::move(name);
}
std::optional<std::string> SequenceToMarkerConversion::markerGroupName() const {
  std::lock_guard lock(namesMutex_);
  return markerGroupName_;
}
void SequenceToMarkerConversion::setMarkerGroupName(std::optional<std::string> name) {
  std::lock_guard lock(namesMutex_);
  markerGroupName_ = std::move(name);
}

}  // namespace tessivane
