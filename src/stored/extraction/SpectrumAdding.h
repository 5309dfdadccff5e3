// SpectrumAdding - the summing of the spectra of a time range of a run into one spectrum, as the
// stored layer starts it: the request it is made for. The operation itself
// (SpectrumAddingOperation) lives in the operations layer; stored code makes one through
// RunOperationRegistry.
//
// Unless cancelled, the summed spectrum reaches the
// display block on the main queue. A run or precursor selection that cannot be found cancels the
// operation (logged); a sum that cannot be formed whole is an error of the operation (errors()) and
// nothing is shown.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "foundations/Interval.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

struct SpectrumTimeIndex;

// What to sum: the run's spectra of a time range, and where the sum goes.
struct SpectrumAddingRequest {
  ManagedObjectID chromatogramID;
  // The start time and the length of the range.
  Interval timeRange;
  SpectrumDisplayBlock displayBlock;
  // True: fragment spectra, of the precursor selection when one is given, else of the run.
  bool isFragmentSpectrum = false;
  std::optional<ManagedObjectID> precursorID{};
  // The run's MS1 time index as the starting context holds it, so that the operation's context
  // need not read it again; none: read there. Unused for fragment spectra.
  std::shared_ptr<const SpectrumTimeIndex> spectrumIndex{};
};

class SpectrumAdding : public Operation {
public:
  const SpectrumAddingRequest& request() const { return request_; }
  bool isFragmentSpectrum() const { return request_.isFragmentSpectrum; }
  const std::optional<ManagedObjectID>& precursorID() const { return request_.precursorID; }
  const ManagedObjectID& chromatogramID() const { return request_.chromatogramID; }
  const Interval& timeRange() const { return request_.timeRange; }

protected:
  explicit SpectrumAdding(SpectrumAddingRequest request) : request_(std::move(request)) {}

private:
  const SpectrumAddingRequest request_;
};

}  // namespace tessivane
