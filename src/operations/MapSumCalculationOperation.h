// MapSumCalculationOperation - the summed MS1 intensity of the run of a stored chromatogram map
// inside a rectangle of m/z (x) by retention time (y), for a region the user selects on the map.
//
// Reads only, in a private child context of the main context; no progress window and no errors:
// a missing map or run, or an empty range, leaves intensitySum at 0. A cancel stops the sum after
// the current spectrum and leaves intensitySum unchanged. Set the inputs before queueing it; read
// intensitySum() once it has finished.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "foundations/MapGeometry.h"
#include "foundations/ProcessServices.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class MapSumCalculationOperation final : public Operation {
public:
  explicit MapSumCalculationOperation(ProcessServices services);

  void setChromatogramMapID(std::optional<ManagedObjectID> id) { chromatogramMapID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramMapID() const { return chromatogramMapID_; }
  // m/z from x to x + width, time from y to y + height; read and written as one value.
  void setDataRect(const MapRect& rect);
  MapRect dataRect() const;
  double intensitySum() const { return intensitySum_.load(); }

protected:
  void main() override;

private:
  std::optional<ManagedObjectID> chromatogramMapID_;
  mutable std::mutex dataRectMutex_;
  MapRect dataRect_{};
  std::atomic<double> intensitySum_{0.0};
  ProcessServices services_;
};

}  // namespace tessivane
