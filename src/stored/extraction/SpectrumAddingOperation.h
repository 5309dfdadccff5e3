// SpectrumAddingOperation - sums the spectra of a time range of a run, or the fragment spectra of
// a precursor selection, off the main thread and hands the summed spectrum to a display block on
// the main queue.
//
// The least the summed-spectrum displays need until the processing operations are built: one sum
// in a private child of the given context, no slicing. Set everything before adding it to a queue;
// the parent context must outlive the operation. A missing run or selection cancels it (logged);
// a sum over too large a grid is reported to the user and nothing is shown; a spectrum that
// cannot be read is an error of the operation (errors()) and nothing is shown.
#pragma once

#include <optional>

#include "foundations/Interval.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/extraction/SummedSpectrum.h"

namespace tessivane {

class ManagedObjectContext;

class SpectrumAddingOperation final : public Operation {
public:
  explicit SpectrumAddingOperation(ManagedObjectContext* parentContext) : parentContext_(parentContext) {}

  // True: fragment spectra, of the precursor selection when one is set, else of the run.
  void setIsFragmentSpectrum(bool value) { isFragmentSpectrum_ = value; }
  bool isFragmentSpectrum() const { return isFragmentSpectrum_; }
  void setPrecursorID(std::optional<ManagedObjectID> id) { precursorID_ = std::move(id); }
  const std::optional<ManagedObjectID>& precursorID() const { return precursorID_; }
  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  // The start time and the length of the window.
  void setTimeRange(Interval range) { timeRange_ = range; }
  Interval timeRange() const { return timeRange_; }
  void setDisplayBlock(SpectrumDisplayBlock block) { displayBlock_ = std::move(block); }

protected:
  void main() override;

private:
  std::optional<SummedSpectrum> sum(ManagedObjectContext& context);
  void displayOnMainQueue(SummedSpectrum summed);

  ManagedObjectContext* parentContext_;
  bool isFragmentSpectrum_ = false;
  std::optional<ManagedObjectID> precursorID_;
  std::optional<ManagedObjectID> chromatogramID_;
  Interval timeRange_;
  SpectrumDisplayBlock displayBlock_;
};

}  // namespace tessivane
