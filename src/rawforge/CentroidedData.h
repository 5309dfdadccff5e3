// CentroidedData - whether spectra look centroided by their points, for files that do not say.
//
// A profile spectrum samples its peaks at the instrument's step, which changes only slowly with
// m/z: most of its points lie in runs of at least five points whose neighbouring gaps agree within
// a tenth. Centroids lie a peak apart, at gaps that follow no step; such runs are rare among them
// (an isotope cluster gives a few). A spectrum of at least five points of intensity other than 0
// looks centroided when fewer than half of them lie in such runs; a set of spectra when the median
// spectrum does. Spectra of fewer points tell nothing.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "rawforge/SpectrumSampleExtractor.h"

namespace tessivane {

class CentroidedData {
public:
  static constexpr std::size_t leastRunPoints = 5;
  static constexpr double gapAgreement = 0.1;
  static constexpr std::size_t leastTellingPoints = 5;

  // The share of the points (of intensity other than 0) that lie in runs; none for a spectrum of
  // fewer than leastTellingPoints such points.
  static std::optional<double> shareInRegularRuns(std::span<const double> mz, std::span<const double> intensity);
  // Whether the spectra look centroided; none when no spectrum tells.
  static std::optional<bool> looksCentroided(std::span<const SpectrumSample> spectra);
  static std::optional<bool> looksCentroided(std::span<const double> mz, std::span<const double> intensity);
};

}  // namespace tessivane
