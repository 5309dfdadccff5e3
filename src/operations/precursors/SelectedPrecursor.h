// SelectedPrecursor - one precursor that the simulated data-dependent acquisition chose for a
// fragment spectrum: the peak taken (its m/z and intensity), the first isotope of its pattern, its
// charge, and the times of the MS1 spectrum it was found in and of its fragment spectrum.
//
// The m/z values, the intensity and the fragmentation time are kept in single precision, as the
// results file reports them.
#pragma once

#include <cstdint>
#include <optional>

namespace tessivane {

struct SelectedPrecursor {
  float maxIsotopeMZ = 0.0f;  // the selected peak, the most intense isotope seen
  float firstIsotopeMZ = 0.0f;
  float intensity = 0.0f;
  std::int64_t chargeState = 0;
  std::optional<float> timeOfFragmentation;  // none while the candidate is only set aside
  double timeOfSelection = 0.0;              // the MS1 spectrum's start time

  friend bool operator==(const SelectedPrecursor&, const SelectedPrecursor&) = default;
};

}  // namespace tessivane
