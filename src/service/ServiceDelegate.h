// ServiceDelegate - the process delegate of an import service: the store the application
// named (its container, a private context on it and the data library beside it), the default
// operation queue every import runs on, and a report sink that writes log lines.
//
// The store is set once, when the connection's handshake has opened it; until then the container
// and the data library are null and the context has no store. Accessors are called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/ReportSink.h"

namespace tessivane {

class ManagedObjectContext;
class OperationQueue;

class ServiceDelegate : public ProcessDelegateProtocol {
public:
  ServiceDelegate();
  ~ServiceDelegate() override;

  ManagedObjectContext& managedObjectContext() override;
  ApplicationDataContainer* persistentDataContainer() override;
  void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) override;
  DataLibrary* dataLibrary() override;
  void setDataLibrary(std::shared_ptr<DataLibrary> library) override;
  OperationQueue& defaultOperationQueue() override;
  std::int64_t maximumNumberOfThreads() const override;
  ReportSink& reportSink() override { return reportSink_; }

  // The number of parallel slices of an import; the processor count unless set.
  void setMaximumNumberOfThreads(std::optional<std::int64_t> count);

  // The container of the store the application named, with the data library beside it; the
  // service context turns to its store. Called once.
  void adoptStore(std::shared_ptr<ApplicationDataContainer> container, std::shared_ptr<DataLibrary> library);

private:
  mutable std::mutex mutex_;
  std::shared_ptr<ApplicationDataContainer> container_;
  std::shared_ptr<DataLibrary> dataLibrary_;
  std::unique_ptr<ManagedObjectContext> context_;
  std::optional<std::int64_t> maximumNumberOfThreads_;
  LogReportSink reportSink_;
  std::unique_ptr<OperationQueue> defaultOperationQueue_;
};

}  // namespace tessivane
