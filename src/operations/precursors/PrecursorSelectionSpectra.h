// PrecursorSelectionSpectra - the MS1 spectra of a run in time order as the simulated acquisition
// walks them: their start times, and each spectrum with its points while it is examined.
//
// The stored runs of either simulation implement it; tests implement it in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"

namespace tessivane {

class SpectrumAccess;

class PrecursorSelectionSpectra {
public:
  using Examination = std::function<void(const std::shared_ptr<const SpectrumAccess>& spectrum,
                                         std::span<const XYPoint> points)>;

  virtual ~PrecursorSelectionSpectra() = default;

  virtual std::size_t count() const = 0;
  // The start time of the spectrum at position (minutes). Requires: position < count().
  virtual double timeAt(std::size_t position) const = 0;
  // Calls examine with the spectrum at position and its points in ascending m/z, valid during the
  // call only; afterwards the spectrum's data may be let go. An error when it cannot be read.
  [[nodiscard]] virtual Expected<void> examineSpectrumAt(std::size_t position, const Examination& examine) = 0;
};

}  // namespace tessivane
