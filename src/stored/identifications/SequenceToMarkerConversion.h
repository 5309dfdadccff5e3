// SequenceToMarkerConversion - the operation that turns the peptide identifications of a search
// result or of a search group into the molecular markers of a marker group that the caller has just
// stored empty: one marker set per protein, one marker per peptide whose fragment spectrum confirms
// enough of its fragment ions, chosen by the conversion type and the relative intensity threshold.
//
// The operations layer implements it and registers a maker with RunOperationRegistry; the peptide
// panes of search results and search groups set it up (it is what their conversion sheet edits),
// queue it and read errors() and isCancelled() once it has finished: a cancel closes the progress
// window at once but leaves a conversion under way to its end, and the caller discards the group.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

class SequenceToMarkerConversion : public Operation {
public:
  // The names of the conversion types, by index: "y-ions", "y-ions above the precursor m/z", ...
  static const std::vector<std::string>& typesOfConversion();

  // Call on the main thread: each keeps the ID and sets databaseSearchName and markerGroupName to
  // the name of the search result or group, read in the main context the conversion was made with.
  // A search group wins over a search result.
  void setDatabaseSearchID(std::optional<ManagedObjectID> id);
  void setDatabaseSearchGroupID(std::optional<ManagedObjectID> id);
  const std::optional<ManagedObjectID>& databaseSearchID() const { return databaseSearchID_; }
  const std::optional<ManagedObjectID>& databaseSearchGroupID() const { return databaseSearchGroupID_; }
  std::optional<std::string> databaseSearchName() const;
  void setDatabaseSearchName(std::optional<std::string> name);
  // The name the marker group gets at the end.
  std::optional<std::string> markerGroupName() const;
  void setMarkerGroupName(std::optional<std::string> name);
  // The stored, empty group to fill.
  void setMarkerGroupID(std::optional<ManagedObjectID> id) { markerGroupID_ = std::move(id); }
  const std::optional<ManagedObjectID>& markerGroupID() const { return markerGroupID_; }
  // An index into typesOfConversion (1 unless set); any other confirms nothing.
  void setTypeOfConversion(std::int64_t type) { typeOfConversion_ = type; }
  std::int64_t typeOfConversion() const { return typeOfConversion_; }
  // The fraction of the most intense fragment peak that a matching peak must exceed; 0 or less
  // (the default): none.
  void setRelativeIntensityThreshold(double threshold) { relativeIntensityThreshold_ = threshold; }
  double relativeIntensityThreshold() const { return relativeIntensityThreshold_; }
  // The caller's progress window; null: the operation reports to nobody.
  void setProgressManager(std::shared_ptr<ProgressManager> progress) { progressManager_ = std::move(progress); }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }

protected:
  // The names of searches are read in the main context of services.
  explicit SequenceToMarkerConversion(ProcessServices services);

  const ProcessServices& services() const { return services_; }

private:
  ProcessServices services_;
  std::optional<ManagedObjectID> databaseSearchID_;
  std::optional<ManagedObjectID> databaseSearchGroupID_;
  std::optional<ManagedObjectID> markerGroupID_;
  std::int64_t typeOfConversion_ = 1;
  double relativeIntensityThreshold_ = 0.0;
  std::shared_ptr<ProgressManager> progressManager_;
  mutable std::mutex namesMutex_;
  std::optional<std::string> databaseSearchName_;
  std::optional<std::string> markerGroupName_;
};

}  // namespace tessivane
