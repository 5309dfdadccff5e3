// ReadOnlyStoreReader - a private context on a read-only coordinator taken from the program's pool,
// for a worker that reads bulk data without going through the writing contexts. The coordinator
// goes back to the pool when the reader ends.
//
// Made and ended on one thread; context() is used like any private context (performAndWait).
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/core/Error.h"

namespace tessivane {

class ApplicationDataContainer;
class ManagedObjectContext;
class PersistentStoreCoordinator;
class ProcessServices;

class ReadOnlyStoreReader {
public:
  // Takes a coordinator from the pool of the services' container; error() tells why there is none
  // (no container, the pool's lock not had in time, a store that cannot be opened). The container
  // must outlive the reader.
  explicit ReadOnlyStoreReader(const ProcessServices& services);
  ~ReadOnlyStoreReader();
  ReadOnlyStoreReader(const ReadOnlyStoreReader&) = delete;
  ReadOnlyStoreReader& operator=(const ReadOnlyStoreReader&) = delete;

  // Null without a coordinator; then error() tells why.
  ManagedObjectContext* context() const { return context_.get(); }
  const std::optional<Error>& error() const { return error_; }
  // How long taking the coordinator waited for the pool.
  std::chrono::nanoseconds poolWait() const { return poolWait_; }

private:
  ApplicationDataContainer* container_;
  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  std::unique_ptr<ManagedObjectContext> context_;
  std::optional<Error> error_;
  std::chrono::nanoseconds poolWait_{0};
};

}  // namespace tessivane
