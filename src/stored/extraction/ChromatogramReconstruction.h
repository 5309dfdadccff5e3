// ChromatogramReconstruction - the rebuilding of a chromatogram trace from a run's spectra over m/z
// windows, as the stored layer starts it: the request it is made for and the errors it reads. The
// operation itself (ChromatogramReconstructionOperation) lives in the operations layer; stored code
// makes one through RunOperationRegistry.
//
// The display block is called from the operation's own thread after each pass over the spectra,
// unless the operation has been cancelled. Read errors() once it has finished: errors of the domain "Tessivane_Error" (codes 118 to 121 for the
// checks of its inputs).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "foundations/Interval.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ErrorCodes.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

struct SpectrumTimeIndex;

// What to rebuild: the run, the m/z windows with the relative intensity expected in each, and
// where each pass's trace goes.
struct ChromatogramReconstructionRequest {
  ManagedObjectID chromatogramID;
  MzRangeList xRanges;
  ChromatogramDisplayBlock displayBlock;
  // The start time and the length of the time range; none: the run's time span, 0.5 longer.
  std::optional<Interval> timeRangeValue{};
  // The time spacing of the spectra; none stands for 1/60.
  std::optional<double> spectralDeltaXMin{};
  // The run's MS1 time index as the starting context holds it, so that the operation's context
  // need not read it again; none: read there. Unused for fragment spectra.
  std::shared_ptr<const SpectrumTimeIndex> spectrumIndex{};
  bool isFragmentChromatogram = false;
  // The precursor selection whose fragment spectra a fragment chromatogram is made of; the run's
  // only one when none is given.
  std::optional<ManagedObjectID> precursorID{};
};

class ChromatogramReconstruction : public Operation {
public:
  static constexpr std::int64_t objectNotFoundCode = StoredErrorCodes::code("reconstructionObjectNotFound");
  static constexpr std::int64_t noParallelFragmentationCode = StoredErrorCodes::code("noParallelFragmentation");
  static constexpr std::int64_t unknownPrecursorSelectionCode = StoredErrorCodes::code("unknownPrecursorSelection");
  static constexpr std::int64_t ambiguousPrecursorSelectionCode = StoredErrorCodes::code("ambiguousPrecursorSelection");
  static constexpr std::int64_t combinedErrorCode = StoredErrorCodes::code("reconstructionFailed");

  const ChromatogramReconstructionRequest& request() const { return request_; }
  const ManagedObjectID& chromatogramID() const { return request_.chromatogramID; }
  const MzRangeList& xRanges() const { return request_.xRanges; }
  const std::optional<Interval>& timeRangeValue() const { return request_.timeRangeValue; }
  const std::optional<double>& spectralDeltaXMin() const { return request_.spectralDeltaXMin; }
  bool isFragmentChromatogram() const { return request_.isFragmentChromatogram; }
  // The request's precursor selection, or the run's only one once the operation has found it.
  const std::optional<ManagedObjectID>& precursorID() const { return precursorID_; }

  // "massChromatogram-<n>" for one window, "multipleMassChromatogram-<n>" for several, n the
  // centre m/z of the first window in hundredths, rounded.
  static std::string chromatogramName(const MzRangeList& ranges);

  // The errors of a reconstruction as one error for the user: code 122, "An error occurred during
  // chromatogram reconstruction." for one, "Errors occurred during chromatogram reconstruction."
  // for several, with their reasons; nullopt for none.
  static std::optional<Error> combinedError(std::span<const Error> errors);

protected:
  explicit ChromatogramReconstruction(ChromatogramReconstructionRequest request)
      : request_(std::move(request)), precursorID_(request_.precursorID) {}

  // The run's only selection, found for a request that names none.
  void setFoundPrecursorID(ManagedObjectID id) { precursorID_ = std::move(id); }

private:
  const ChromatogramReconstructionRequest request_;
  std::optional<ManagedObjectID> precursorID_;
};

}  // namespace tessivane
