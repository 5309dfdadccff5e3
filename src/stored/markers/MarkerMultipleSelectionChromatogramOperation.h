// MarkerMultipleSelectionChromatogramOperation - the characterisation of the markers of a marker
// group in chromatograms: it finds each marker's time, correlates the marker with its fragments
// and quantifies it, writing correlation times, correlation spectra, cached data and ion volumes
// and saving into the main context.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// marker group's characterisation launch sets what it works on and reads the count and the errors
// once it has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

class MarkerMultipleSelectionChromatogramOperation : public Operation {
public:
  void setChromatogramIDs(std::vector<ManagedObjectID> ids) { chromatogramIDs_ = std::move(ids); }
  void setMarkerGroupID(std::optional<ManagedObjectID> id) { markerGroupID_ = std::move(id); }
  void setProgressManager(std::shared_ptr<ProgressManager> progress) { progressManager_ = std::move(progress); }
  // The time window around a marker's retention time searched for the marker; 0 for the whole
  // chromatographic width.
  void setPrecursorTimeWidth(double width) { precursorTimeWidth_ = width; }
  void setUseEnvironmentToQualifyChromatographicPeak(bool use) { useEnvironment_ = use; }

  const std::vector<ManagedObjectID>& chromatogramIDs() const { return chromatogramIDs_; }
  const std::optional<ManagedObjectID>& markerGroupID() const { return markerGroupID_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  double precursorTimeWidth() const { return precursorTimeWidth_; }
  bool useEnvironmentToQualifyChromatographicPeak() const { return useEnvironment_; }

  // The marker characterisations done; read once the operation has finished.
  virtual std::int64_t numberOfCharacterizedMarkers() const = 0;

private:
  std::vector<ManagedObjectID> chromatogramIDs_;
  std::optional<ManagedObjectID> markerGroupID_;
  std::shared_ptr<ProgressManager> progressManager_;
  double precursorTimeWidth_ = 0.0;
  bool useEnvironment_ = true;
};

}  // namespace tessivane
