// PeptideQuantification - the operation that quantifies the identified peptides of a protein
// container (a DatabaseSearchResult, a DatabaseSearchJoin or a ProteinGroup) in a chromatogram, in
// the chromatograms of a chromatogram group, or in both, and then recomputes the container's
// protein quantities there. Peptides already quantified in a chromatogram keep their quantities. It
// works in a private child context of the main context and, when it starts, shows its progress
// manager and makes it cancel the operation.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// link actions of the three containers make one for their request and read the count and the
// errors once it has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

// What a quantification works on: the container (its kind is told by its entity), and the
// chromatogram, the chromatogram group or both to quantify its peptides in (with neither, nothing
// is quantified).
struct PeptideQuantificationRequest {
  ManagedObjectID proteinContainerID;
  std::optional<ManagedObjectID> chromatogramID{};
  std::optional<ManagedObjectID> chromatogramGroupID{};
  // Null: the operation reports to nobody.
  std::shared_ptr<ProgressManager> progressManager{};
  // Handed to each peptide's retention time lookup as its keep-static flag.
  bool fixedRetentionTime = false;
};

class PeptideQuantification : public Operation {
public:
  const ManagedObjectID& proteinContainerID() const { return request_.proteinContainerID; }
  const std::optional<ManagedObjectID>& chromatogramID() const { return request_.chromatogramID; }
  const std::optional<ManagedObjectID>& chromatogramGroupID() const { return request_.chromatogramGroupID; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return request_.progressManager; }
  bool fixedRetentionTime() const { return request_.fixedRetentionTime; }

  // The ion volumes made and stored, over all chromatograms; read once the operation has finished.
  virtual std::int64_t numberOfQuantifiedPeptides() const = 0;

protected:
  explicit PeptideQuantification(PeptideQuantificationRequest request) : request_(std::move(request)) {}

private:
  const PeptideQuantificationRequest request_;
};

}  // namespace tessivane
