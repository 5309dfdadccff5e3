// DatabaseSearchDataCorrelation - the operation that links the peptide identifications of a search
// result or search group to the fragment spectra of one chromatogram and quantifies the linked
// peptides there. It works in a private child context of the main context and, when it starts,
// shows its progress manager and makes it cancel the operation; it closes the window when it ends.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// link actions of search results and search groups set the IDs and read the count and the errors
// once it has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

class DatabaseSearchDataCorrelation : public Operation {
public:
  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  // A DatabaseSearchResult or a DatabaseSearchJoin.
  void setDatabaseSearchResultID(std::optional<ManagedObjectID> id) { databaseSearchResultID_ = std::move(id); }
  void setProgressManager(std::shared_ptr<ProgressManager> progress) { progressManager_ = std::move(progress); }
  // Handed to each peptide's retention time lookup as its keep-static flag.
  void setFixedRetentionTime(bool fixed) { fixedRetentionTime_ = fixed; }

  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  const std::optional<ManagedObjectID>& databaseSearchResultID() const { return databaseSearchResultID_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }
  bool fixedRetentionTime() const { return fixedRetentionTime_; }

  // The identifications linked to a fragment spectrum, over all passes; read once finished.
  virtual std::int64_t numberOfCorrelatedFragmentSpectra() const = 0;

private:
  std::optional<ManagedObjectID> chromatogramID_;
  std::optional<ManagedObjectID> databaseSearchResultID_;
  std::shared_ptr<ProgressManager> progressManager_;
  bool fixedRetentionTime_ = false;
};

}  // namespace tessivane
