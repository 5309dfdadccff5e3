// FragmentChromatogramCorrelationStage - stage 2 of the correlation for one chromatogram: in every
// fragmentation window, how many fragments of the marker fragment group start a chromatographic
// peak together (FragmentPeakCoincidence), from the characteristics stage 1 left on the marker
// fragments under "<chromatogram URI>&&&&<window URI>". A window yields its correlation field only
// where at least two fragments coincide.
//
// The windows are cut into slices of max(ceil(windows / threads), 4), in the store's order; each
// slice runs as an operation of the default queue in a working context of its own thread, reset
// after every window, and a completion that depends on all slices joins their results in slice
// order. A slice reads the stored records of up to four windows in one pass over the fragments'
// caches, so that each cache is read once for them. Only object IDs, UUIDs, URI texts and FragmentWindowCorrelation
// values cross threads.
//
// Progress: the message "Correlating fragment chromatograms", the line "extracted from chromatogram"
// and the quoted name; the maximum is the number of windows, one step per window handled.
// Failures to fetch the windows (of the stage or of a slice) are errors 155 of the operation; a
// missing chromatogram, group, fragment, peak model or stored characteristics gives nothing,
// silently. On cancellation each slice stops after its window and the stage answers nothing.
//
// Stateless: one instance serves any number of runs at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "operations/ErrorCodes.h"
#include "operations/correlation/CoincidencePeakModel.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "operations/correlation/FragmentWindowCorrelation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class FragmentChromatogramCorrelationStage {
public:
  static constexpr std::int64_t windowsFetchCode = OperationsErrorCodes::code("fragmentationWindowsNotFetched");
  static constexpr std::string_view windowsFetchText =
      "Error when retrieving the fragmentation windows for the chromatogram. Reason: ";
  static constexpr std::size_t shortestSlice = 4;

  static std::string correlatingMessage(const std::optional<std::string>& chromatogramName);
  // The windows of one slice: max(ceil(numberOfWindows / threads), 4); threads below 1 count as 1.
  static std::size_t sliceLength(std::size_t numberOfWindows, std::int64_t threads);

  // The correlation field of one window from its fragments' characteristics (all of that window,
  // the first one's precursorID naming it) on axis; none without characteristics, for an unusable
  // axis, or when no two fragments coincide anywhere.
  static std::optional<FragmentWindowCorrelation> correlationField(
      std::span<const FragmentCharacteristics> characteristics, const CoincidencePeakModel& peakModel,
      const FraChroCorrelationOperation::ChromatogramAxisParameters& axis);

  // Runs the stage for chromatogramID on the operation's axis; its errors go to the operation's
  // errors. Call on a thread of the default queue (it queues its slices there and waits for them).
  std::vector<FragmentWindowCorrelation> correlateFragmentChromatograms(FraChroCorrelationOperation& operation,
                                                                        const ManagedObjectID& fragmentGroupID,
                                                                        const ManagedObjectID& chromatogramID) const;
};

}  // namespace tessivane
