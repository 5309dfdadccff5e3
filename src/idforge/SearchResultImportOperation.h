// SearchResultImportOperation - what the import operations of search results share for the
// service's dispatch: the search results they imported completely, besides the errors and the
// cancelled state of every operation.
#pragma once

#include <mutex>
#include <vector>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class SearchResultImportOperation : public Operation {
public:
  // In the order imported; read once the operation has finished.
  std::vector<ManagedObjectID> importedDatabaseSearchResultIDs() const {
    std::lock_guard lock(importedMutex_);
    return imported_;
  }

protected:
  void addImportedDatabaseSearchResultID(ManagedObjectID id) {
    std::lock_guard lock(importedMutex_);
    imported_.push_back(std::move(id));
  }

private:
  mutable std::mutex importedMutex_;
  std::vector<ManagedObjectID> imported_;
};

}  // namespace tessivane
