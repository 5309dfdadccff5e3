// ChromatogramReconstruction - the rebuilding of a chromatogram trace from a run's spectra over m/z
// windows, as the stored layer starts it: the inputs its starter sets and the errors it reads. The
// operation itself (ChromatogramReconstructionOperation) lives in the operations layer; stored code
// makes one through RunOperationRegistry.
//
// Set everything before adding it to a queue. The display block is called from the operation's
// own thread after each pass over the spectra, unless the operation has been cancelled. Read
// errors() once it has finished: errors of the domain "Tessivane_Error" (codes 118 to 121 for the
// checks of its inputs).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "foundations/Interval.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ErrorCodes.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

struct SpectrumTimeIndex;

class ChromatogramReconstruction : public Operation {
public:
  static constexpr std::int64_t objectNotFoundCode = StoredErrorCodes::code("reconstructionObjectNotFound");
  static constexpr std::int64_t noParallelFragmentationCode = StoredErrorCodes::code("noParallelFragmentation");
  static constexpr std::int64_t unknownPrecursorSelectionCode = StoredErrorCodes::code("unknownPrecursorSelection");
  static constexpr std::int64_t ambiguousPrecursorSelectionCode = StoredErrorCodes::code("ambiguousPrecursorSelection");
  static constexpr std::int64_t combinedErrorCode = StoredErrorCodes::code("reconstructionFailed");

  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  // The m/z windows with the relative intensity expected in each.
  void setXRanges(MzRangeList ranges) { xRanges_ = std::move(ranges); }
  const MzRangeList& xRanges() const { return xRanges_; }
  // The start time and the length of the time range; none: the run's time span, 0.5 longer.
  void setTimeRangeValue(std::optional<Interval> range) { timeRangeValue_ = range; }
  const std::optional<Interval>& timeRangeValue() const { return timeRangeValue_; }
  // The time spacing of the spectra; none stands for 1/60.
  void setSpectralDeltaXMin(std::optional<double> spacing) { spectralDeltaXMin_ = spacing; }
  const std::optional<double>& spectralDeltaXMin() const { return spectralDeltaXMin_; }
  void setDisplayBlock(ChromatogramDisplayBlock block) { displayBlock_ = std::move(block); }
  // The run's MS1 time index as the starting context holds it, so that the operation's context
  // need not read it again; none: read there. Unused for fragment spectra.
  void setSpectrumIndex(std::shared_ptr<const SpectrumTimeIndex> index) { spectrumIndex_ = std::move(index); }
  void setIsFragmentChromatogram(bool value) { isFragmentChromatogram_ = value; }
  bool isFragmentChromatogram() const { return isFragmentChromatogram_; }
  // The precursor selection whose fragment spectra a fragment chromatogram is made of; the run's
  // only one when none is set.
  void setPrecursorID(std::optional<ManagedObjectID> id) { precursorID_ = std::move(id); }
  const std::optional<ManagedObjectID>& precursorID() const { return precursorID_; }

  // "massChromatogram-<n>" for one window, "multipleMassChromatogram-<n>" for several, n the
  // centre m/z of the first window in hundredths, rounded.
  static std::string chromatogramName(const MzRangeList& ranges);

  // The errors of a reconstruction as one error for the user: code 122, "An error occurred during
  // chromatogram reconstruction." for one, "Errors occurred during chromatogram reconstruction."
  // for several, with their reasons; nullopt for none.
  static std::optional<Error> combinedError(std::span<const Error> errors);

protected:
  ChromatogramReconstruction() = default;

  std::optional<ManagedObjectID> chromatogramID_;
  MzRangeList xRanges_;
  std::optional<Interval> timeRangeValue_;
  std::optional<double> spectralDeltaXMin_;
  ChromatogramDisplayBlock displayBlock_;
  std::shared_ptr<const SpectrumTimeIndex> spectrumIndex_;
  bool isFragmentChromatogram_ = false;
  std::optional<ManagedObjectID> precursorID_;
};

}  // namespace tessivane
