// ChromatogramReconstructionOperation - extracts the chromatogram of a range list over a time range
// of a run off the main thread and hands it to a display block from its own thread.
//
// The least the chromatogram displays need until the processing operations are built: the whole
// chromatogram at once, in a private child of the given context. Set everything before adding it
// to a queue; the parent context must outlive the operation. Read errors() once it has finished:
// errors of the domain "Tessivane_Error", code 118 when the run (or the precursor selection)
// cannot be found; the store's or file's own error when a spectrum or chunk of the window cannot
// be read (nothing is displayed then).
//
// Fragment chromatograms are made of the fragment spectra of the precursor selection when one is
// set, else of the run's fragment spectra when it has parallel fragmentation (else nothing); each
// spectrum's value follows the range rule of extracted chromatograms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "foundations/Interval.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;

class ChromatogramReconstructionOperation final : public Operation {
public:
  static constexpr std::int64_t objectNotFoundCode = 118;

  explicit ChromatogramReconstructionOperation(ManagedObjectContext* parentContext) : parentContext_(parentContext) {}

  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  void setXRanges(MzRangeList ranges) { xRanges_ = std::move(ranges); }
  const MzRangeList& xRanges() const { return xRanges_; }
  // The start time and the length of the time range.
  void setTimeRangeValue(Interval range) { timeRangeValue_ = range; }
  Interval timeRangeValue() const { return timeRangeValue_; }
  void setDisplayBlock(ChromatogramDisplayBlock block) { displayBlock_ = std::move(block); }
  void setIsFragmentChromatogram(bool value) { isFragmentChromatogram_ = value; }
  bool isFragmentChromatogram() const { return isFragmentChromatogram_; }
  void setPrecursorID(std::optional<ManagedObjectID> id) { precursorID_ = std::move(id); }
  const std::optional<ManagedObjectID>& precursorID() const { return precursorID_; }

  // "massChromatogram-<n>" for one range, "multipleMassChromatogram-<n>" for several, n the middle
  // m/z of the first range in hundredths, rounded.
  static std::string chromatogramName(const MzRangeList& ranges);

  // The errors of a reconstruction as one error for the user: code 122, "An error occurred during
  // chromatogram reconstruction." for one, "Errors occurred during chromatogram reconstruction."
  // for several, with their reasons; nullopt for none.
  static constexpr std::int64_t combinedErrorCode = 122;
  static std::optional<Error> combinedError(std::span<const Error> errors);

protected:
  void main() override;

private:
  std::optional<ChromatographicDataPoints> reconstruct(ManagedObjectContext& context);
  std::optional<ChromatographicDataPoints> fragmentTrace(ManagedObjectContext& context, Chromatogram& run);

  ManagedObjectContext* parentContext_;
  std::optional<ManagedObjectID> chromatogramID_;
  MzRangeList xRanges_;
  Interval timeRangeValue_;
  ChromatogramDisplayBlock displayBlock_;
  bool isFragmentChromatogram_ = false;
  std::optional<ManagedObjectID> precursorID_;
};

}  // namespace tessivane
