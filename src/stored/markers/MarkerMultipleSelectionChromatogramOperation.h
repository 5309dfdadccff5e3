// MarkerMultipleSelectionChromatogramOperation - the characterisation of the markers of a marker
// group in chromatograms: it finds each marker's time, correlates the marker with its fragments
// and quantifies it, writing correlation times, correlation spectra, cached data and ion volumes
// and saving into the main context.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// marker group's characterisation launch makes one for its request and reads the count and the
// errors once it has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

// What to characterise: the group's markers in the chromatograms.
struct MarkerCharacterizationRequest {
  ManagedObjectID markerGroupID;
  std::vector<ManagedObjectID> chromatogramIDs;
  // Null: the operation reports to nobody.
  std::shared_ptr<ProgressManager> progressManager{};
  // The time window around a marker's retention time searched for the marker; 0 for the whole
  // chromatographic width.
  double precursorTimeWidth = 0.0;
  bool useEnvironmentToQualifyChromatographicPeak = true;
};

class MarkerMultipleSelectionChromatogramOperation : public Operation {
public:
  const std::vector<ManagedObjectID>& chromatogramIDs() const { return request_.chromatogramIDs; }
  const ManagedObjectID& markerGroupID() const { return request_.markerGroupID; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return request_.progressManager; }
  double precursorTimeWidth() const { return precursorTimeWidth_; }
  bool useEnvironmentToQualifyChromatographicPeak() const {
    return request_.useEnvironmentToQualifyChromatographicPeak;
  }
  // The width the user enters once the operation is made (the launch hands the operation out before
  // the time width entry answers); set before the operation is queued. The operation itself falls
  // back to the whole width.
  void setPrecursorTimeWidth(double width) { precursorTimeWidth_ = width; }

  // The marker characterisations done; read once the operation has finished.
  virtual std::int64_t numberOfCharacterizedMarkers() const = 0;

protected:
  explicit MarkerMultipleSelectionChromatogramOperation(MarkerCharacterizationRequest request)
      : request_(std::move(request)), precursorTimeWidth_(request_.precursorTimeWidth) {}

private:
  const MarkerCharacterizationRequest request_;
  double precursorTimeWidth_;
};

}  // namespace tessivane
