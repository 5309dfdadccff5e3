// ChromatogramAxisDetermination - the common time grid (startX, endX, deltaX) on which the
// correlation builds and compares every fragment chromatogram of one chromatogram.
//
// The grid runs over the whole run; its step lies midway between the smallest and the average
// time step of five fragment chromatograms, each of a marker fragment and a precursor selection
// picked at random, extracted in parallel on the default operation queue. Also records the run's
// number of precursor selections in the operation. Stateless apart from its random picker, so one
// instance serves any number of runs at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/Interpolation.h"
#include "operations/ErrorCodes.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/RandomIndexPicker.h"
#include "operations/correlation/SamplingSteps.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ChromatogramAxisDetermination {
public:
  static constexpr std::int64_t missingInputCode = OperationsErrorCodes::code("axisInputMissing");
  static constexpr std::int64_t noSpacingCode = OperationsErrorCodes::code("axisNoSpacing");
  static constexpr std::string_view noFragmentsText =
      "Error when extracting the fragment chromatograms. No fragments could be found.";
  static constexpr std::string_view noChromatogramText =
      "Error when extracting the fragment chromatograms. The chromatogram could not be found.";
  static constexpr std::string_view noSpacingText =
      "Error when extracting the fragment chromatograms. The fragment chromatograms could not been created.";
  static constexpr std::string_view analyzingInfoText = "Analyzing submitted data";
  static constexpr std::size_t numberOfSamples = 5;
  // The most points a fragment chromatogram on the grid may have: what resampling takes.
  static constexpr double maximumAxisPoints = static_cast<double>(maximumResamplingPoints);

  // picker null: one seeded from the system's entropy.
  explicit ChromatogramAxisDetermination(std::shared_ptr<RandomIndexPicker> picker = nullptr);

  // Sets the operation's numberOfPrecursorSelections, then its chromatogramAxisParameters. Reports
  // to the operation's progress window ("Analyzing submitted data", maximum 5, one step a sample;
  // on success no info text and maximum 0). Works in a working context of the calling thread,
  // cleared on every way out. Errors (the axis unchanged): 563 without marker fragments, or without
  // the chromatogram or its precursor selections; 564 when no sample has a positive time step or
  // the grid would be unusable.
  [[nodiscard]] Expected<void> determineChromatogramAxis(FraChroCorrelationOperation& operation,
                                                         const ManagedObjectID& chromatogramID) const;

  // One sample, in a working context of the calling thread: the time steps of the fragment
  // chromatogram of a random marker fragment in a random precursor selection, over the whole run,
  // in the fragment's m/z window (that of the run's fragment spectrum model, else of its spectrum
  // model, else +- 0.025). None without fragment, selection or run, or with fewer than two points.
  std::optional<SamplingSteps> sampleFragmentChromatogramSpacing(FraChroCorrelationOperation& operation,
                                                                 const ManagedObjectID& chromatogramID) const;

  // The grid of a run of timeSpan from the samples (empty ones ignored): from the span's start (0
  // below 1) to its end, in steps midway between the smallest minDeltaX and the mean of the
  // averageDeltaX. The 564 error when no sample has a positive step, or when the step is not a
  // positive finite number or makes more than maximumAxisPoints points.
  [[nodiscard]] static Expected<FraChroCorrelationOperation::ChromatogramAxisParameters> axisFromSamples(
      std::span<const std::optional<SamplingSteps>> samples, Interval timeSpan);

private:
  // The samples, taken in parallel on the default operation queue (on the calling thread when the
  // queue does not take them), in the order they were started.
  std::vector<std::optional<SamplingSteps>> takeSamples(FraChroCorrelationOperation& operation,
                                                        const ManagedObjectID& chromatogramID) const;

  std::shared_ptr<RandomIndexPicker> picker_;
};

}  // namespace tessivane
