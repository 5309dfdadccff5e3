// PeptideQuantification - the operation that quantifies the identified peptides of a protein
// container (a DatabaseSearchResult, a DatabaseSearchJoin or a ProteinGroup) in a chromatogram, in
// the chromatograms of a chromatogram group, or in both, and then recomputes the container's
// protein quantities there. Peptides already quantified in a chromatogram keep their quantities. It
// works in a private child context of the main context and, when it starts, shows its progress
// manager and makes it cancel the operation.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// link actions of the three containers set the IDs and read the count and the errors once it has
// finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

class PeptideQuantification : public Operation {
public:
  // The container; its kind is told by its entity.
  void setProteinContainerID(std::optional<ManagedObjectID> id) { proteinContainerID_ = std::move(id); }
  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  void setChromatogramGroupID(std::optional<ManagedObjectID> id) { chromatogramGroupID_ = std::move(id); }
  // Null: the operation reports to nobody.
  void setProgressManager(std::shared_ptr<ProgressManager> progress) { progressManager_ = std::move(progress); }
  // Handed to each peptide's retention time lookup as its keep-static flag.
  void setFixedRetentionTime(bool fixed) { fixedRetentionTime_ = fixed; }

  const std::optional<ManagedObjectID>& proteinContainerID() const { return proteinContainerID_; }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  const std::optional<ManagedObjectID>& chromatogramGroupID() const { return chromatogramGroupID_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  bool fixedRetentionTime() const { return fixedRetentionTime_; }

  // The ion volumes made and stored, over all chromatograms; read once the operation has finished.
  virtual std::int64_t numberOfQuantifiedPeptides() const = 0;

private:
  std::optional<ManagedObjectID> proteinContainerID_;
  std::optional<ManagedObjectID> chromatogramID_;
  std::optional<ManagedObjectID> chromatogramGroupID_;
  std::shared_ptr<ProgressManager> progressManager_;
  bool fixedRetentionTime_ = false;
};

}  // namespace tessivane
