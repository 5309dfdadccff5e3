// RangeListExtraction - the extracted chromatogram of a range list over the spectra of a run's time
// window, by one of two paths that give the same points for a window whose bounds are spectrum
// start times:
//   - direct: walks the serial links of the run's context from the spectrum at the earlier time to
//     the first one at or after the later time;
//   - in chunks: fetches the start times and file values of the spectra starting within the window
//     in one dictionary fetch of the run's context (a run without a spectrum model reads them as
//     objects, chunkSize at a time, in a private child context reset after every chunk).
// Both read the spectra's files through the run's shared reader (RunSpectraReader: parallel
// slices, memory bounded by the slices, no spectrum left holding its points); a spectrum that
// already holds its points decoded, or lies on a model of its own, answers from them.
// Every steps-th spectrum of the window is used (positions 0, steps, 2 steps, ...). A spectrum or
// chunk that cannot be read (a failed fetch, a fault or data file that cannot be read, damaged
// links) makes either path an error, and so does the cancellation of the operation the caller
// works for: the points are never those of a shorter window.
//
// Runs on the queue of the run's context, which must not be blocked by the main thread while a
// chunk is read (the child context asks its parent for the values it holds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Error.h"
#include "stored/extraction/ChromatographicDataPoints.h"

namespace tessivane {

class Chromatogram;
class SpectrumModel;

class RangeListExtraction {
public:
  // A range list over a time window of its own, for directPaths. Requires: 0 <= tmin <= tmax.
  struct WindowedRanges {
    std::span<const IsotopePeakExtension> ranges;
    double tmin = 0;
    double tmax = 0;
  };

  static constexpr std::size_t chunkSize = 1000;
  // Windows expected to hold this many spectra or more are read in chunks.
  static constexpr double longWindowSpectra = 2001.0;
  // The time step assumed for a run whose deltaTimeMin is missing or not positive.
  static constexpr double fallbackDeltaTime = 0.01;

  // Requires: steps >= 1, chunk >= 1.
  RangeListExtraction(Chromatogram& run, std::span<const IsotopePeakExtension> ranges, std::uint64_t steps,
                      std::size_t chunk = chunkSize)
      : run_(run), ranges_(ranges), steps_(steps), chunk_(chunk) {}

  // Whether a window of [tmin, tmax] is read in chunks: its expected number of spectra, the
  // window's length over the run's smallest time step rounded to the nearest integer, is at least
  // longWindowSpectra.
  bool takesLongWindowPath(double tmin, double tmax) const;

  // Requires: 0 <= tmin <= tmax.
  [[nodiscard]] Expected<ChromatographicDataPoints> directPath(double tmin, double tmax) const;
  [[nodiscard]] Expected<ChromatographicDataPoints> chunkedPath(double tmin, double tmax) const;
  // The chunked path of several range lists over one window, each list's points those chunkedPath
  // gives for it alone: one fetch, and every spectrum's file read and decoded once for all lists.
  // Requires: 0 <= tmin <= tmax, steps >= 1.
  [[nodiscard]] static Expected<std::vector<ChromatographicDataPoints>> chunkedPaths(
      Chromatogram& run, std::span<const std::span<const IsotopePeakExtension>> lists, std::uint64_t steps,
      double tmin, double tmax);

  // The direct paths (steps 1) of range lists over windows of their own, each list's points those
  // directPath gives for it alone: the serial links walked once over all the windows, and each
  // spectrum's file read once for all the windows that cover it. nullopt for a list whose window
  // that walk does not hold (a run without spectra, a spectrum missing from the run's index, links
  // that do not lead from the window's first spectrum to its last): read that one alone. An error
  // when directPath would answer one for any of the windows.
  [[nodiscard]] static Expected<std::vector<std::optional<ChromatographicDataPoints>>> directPaths(
      Chromatogram& run, std::span<const WindowedRanges> lists);

private:
  // The direct path read by the spectra's positions in the run's shared rows, the spectra the
  // context holds loaded read as objects; nullopt when the run's spectra cannot be read so (they
  // are walked along their links then).
  [[nodiscard]] std::optional<Expected<ChromatographicDataPoints>> directPathByPosition(double tmin,
                                                                                        double tmax) const;
  // The chunked path for a run without a spectrum model of its own, whose spectra lie on models of
  // their own: read as objects, chunk by chunk.
  [[nodiscard]] Expected<ChromatographicDataPoints> chunkedPathThroughObjects(double tmin, double tmax) const;
  // The chunked paths of a run with a spectrum model, which all its spectra's files are decoded on.
  [[nodiscard]] static Expected<std::vector<ChromatographicDataPoints>> chunkedPathsOnModel(
      Chromatogram& run, const std::shared_ptr<const SpectrumModel>& model,
      std::span<const std::span<const IsotopePeakExtension>> lists, std::uint64_t steps, double tmin, double tmax);

  Chromatogram& run_;
  std::span<const IsotopePeakExtension> ranges_;
  std::uint64_t steps_;
  std::size_t chunk_;
};

}  // namespace tessivane
