// DatabaseSearchDataCorrelation - the operation that links the peptide identifications of a search
// result or search group to the fragment spectra of one chromatogram and quantifies the linked
// peptides there. It works in a private child context of the main context and, when it starts,
// shows its progress manager and makes it cancel the operation; it closes the window when it ends.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// link actions of search results and search groups make one for their request and read the count
// and the errors once it has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

// Which identifications are linked to which chromatogram's fragment spectra.
struct DatabaseSearchDataCorrelationRequest {
  ManagedObjectID chromatogramID;
  // A DatabaseSearchResult or a DatabaseSearchJoin.
  ManagedObjectID databaseSearchResultID;
  // Null: the operation reports to nobody.
  std::shared_ptr<ProgressManager> progressManager{};
  // Handed to each peptide's retention time lookup as its keep-static flag.
  bool fixedRetentionTime = false;
};

class DatabaseSearchDataCorrelation : public Operation {
public:
  const ManagedObjectID& chromatogramID() const { return request_.chromatogramID; }
  const ManagedObjectID& databaseSearchResultID() const { return request_.databaseSearchResultID; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return request_.progressManager; }
  bool fixedRetentionTime() const { return request_.fixedRetentionTime; }

  // The identifications linked to a fragment spectrum, over all passes; read once finished.
  virtual std::int64_t numberOfCorrelatedFragmentSpectra() const = 0;

protected:
  explicit DatabaseSearchDataCorrelation(DatabaseSearchDataCorrelationRequest request) : request_(std::move(request)) {}

private:
  const DatabaseSearchDataCorrelationRequest request_;
};

}  // namespace tessivane
