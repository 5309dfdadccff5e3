// SpectrumAdding - the summing of the spectra of a time range of a run into one spectrum, as the
// stored layer starts it: the inputs its starter sets. The operation itself
// (SpectrumAddingOperation) lives in the operations layer; stored code makes one through
// RunOperationRegistry.
//
// Set everything before adding it to a queue. Unless cancelled, the summed spectrum reaches the
// display block on the main queue. A run or precursor selection that cannot be found cancels the
// operation (logged); a sum that cannot be formed whole is an error of the operation (errors()) and
// nothing is shown.
#pragma once

#include <memory>
#include <optional>

#include "foundations/Interval.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

struct SpectrumTimeIndex;

class SpectrumAdding : public Operation {
public:
  // True: fragment spectra, of the precursor selection when one is set, else of the run.
  void setIsFragmentSpectrum(bool value) { isFragmentSpectrum_ = value; }
  bool isFragmentSpectrum() const { return isFragmentSpectrum_; }
  void setPrecursorID(std::optional<ManagedObjectID> id) { precursorID_ = std::move(id); }
  const std::optional<ManagedObjectID>& precursorID() const { return precursorID_; }
  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  // The start time and the length of the range.
  void setTimeRange(std::optional<Interval> range) { timeRange_ = range; }
  const std::optional<Interval>& timeRange() const { return timeRange_; }
  void setDisplayBlock(SpectrumDisplayBlock block) { displayBlock_ = std::move(block); }
  // The run's MS1 time index as the starting context holds it, so that the operation's context
  // need not read it again; none: read there. Unused for fragment spectra.
  void setSpectrumIndex(std::shared_ptr<const SpectrumTimeIndex> index) { spectrumIndex_ = std::move(index); }

protected:
  SpectrumAdding() = default;

  bool isFragmentSpectrum_ = false;
  std::optional<ManagedObjectID> precursorID_;
  std::optional<ManagedObjectID> chromatogramID_;
  std::optional<Interval> timeRange_;
  SpectrumDisplayBlock displayBlock_;
  std::shared_ptr<const SpectrumTimeIndex> spectrumIndex_;
};

}  // namespace tessivane
