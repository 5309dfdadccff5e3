// SequenceToMarkerConversion - the operation that turns the peptide identifications of a search
// result or of a search group into the molecular markers of a marker group that the caller has just
// stored empty: one marker set per protein, one marker per peptide whose fragment spectrum confirms
// enough of its fragment ions, chosen by the conversion type and the relative intensity threshold.
//
// The operations layer implements it and registers a maker with RunOperationRegistry; the peptide
// panes of search results and search groups show its settings in their conversion sheet, store the
// group once the user confirms, make and queue the conversion and read errors() and isCancelled()
// once it has finished: a cancel closes the progress window at once but leaves a conversion under
// way to its end, and the caller discards the group.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DatabaseSearchJoin;
class DatabaseSearchResult;
class ProgressManager;

// How the identifications of a search result or of a search group become markers: what the
// conversion sheet shows before the marker group is made.
struct SequenceToMarkerSettings {
  // The search result, or the search group, which wins, whose identifications are converted.
  std::optional<ManagedObjectID> databaseSearchID{};
  std::optional<ManagedObjectID> databaseSearchGroupID{};
  // The name of the search result or group; the marker group gets its own name at the end.
  std::optional<std::string> databaseSearchName{};
  std::optional<std::string> markerGroupName{};
  // An index into SequenceToMarkerConversion::typesOfConversion; any other confirms nothing.
  std::int64_t typeOfConversion = 1;
  // The fraction of the most intense fragment peak that a matching peak must exceed; 0 or less:
  // none.
  double relativeIntensityThreshold = 0.0;

  // The settings of converting the identifications of result, or of group, named after it, of the
  // first type and without threshold. On the thread of the object's context.
  static SequenceToMarkerSettings of(const DatabaseSearchResult& result);
  static SequenceToMarkerSettings of(const DatabaseSearchJoin& group);
};

// A conversion into the group the caller has just stored empty.
struct SequenceToMarkerConversionRequest {
  SequenceToMarkerSettings settings;
  ManagedObjectID markerGroupID;
  // The caller's progress window; null: the operation reports to nobody.
  std::shared_ptr<ProgressManager> progressManager{};
};

class SequenceToMarkerConversion : public Operation {
public:
  // The names of the conversion types, by index: "y-ions", "y-ions above the precursor m/z", ...
  static const std::vector<std::string>& typesOfConversion();

  const std::optional<ManagedObjectID>& databaseSearchID() const { return request_.settings.databaseSearchID; }
  const std::optional<ManagedObjectID>& databaseSearchGroupID() const {
    return request_.settings.databaseSearchGroupID;
  }
  const std::optional<std::string>& databaseSearchName() const { return request_.settings.databaseSearchName; }
  // The name the marker group gets at the end.
  const std::optional<std::string>& markerGroupName() const { return request_.settings.markerGroupName; }
  const ManagedObjectID& markerGroupID() const { return request_.markerGroupID; }
  std::int64_t typeOfConversion() const { return request_.settings.typeOfConversion; }
  double relativeIntensityThreshold() const { return request_.settings.relativeIntensityThreshold; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return request_.progressManager; }

protected:
  SequenceToMarkerConversion(ProcessServices services, SequenceToMarkerConversionRequest request)
      : services_(std::move(services)), request_(std::move(request)) {}

  const ProcessServices& services() const { return services_; }

private:
  ProcessServices services_;
  const SequenceToMarkerConversionRequest request_;
};

}  // namespace tessivane
