// RawforgeObject - what the MS data import service exports on its connection (RawforgeProtocol):
// the analysis of chosen files, the import of the files the user confirmed, and its cancellation.
//
// Handlers run on the connection's dispatch thread and return at once: the analysis and the import
// run on the delegate's default queue and reply from there, so that a cancellation is heard while
// they run. Requests name files by file reference; only regular files that are still the ones chosen
// are read.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/core/Value.h"
#include "platform/ipc/ReplyBlock.h"
#include "rawforge/MassDataFileAnalysis.h"
#include "service/ServiceStore.h"

namespace tessivane {

class ExportedObject;
class FormatImportOperations;
class ImportManager;
class ImportOperation;
class ServiceDelegate;

class RawforgeObject : public std::enable_shared_from_this<RawforgeObject> {
public:
  struct Settings {
    MassDataFileAnalysis::Limits analysisLimits;
    std::chrono::milliseconds storeWait = std::chrono::milliseconds(120'000);
  };

  // The delegate and the format table outlive the object.
  static std::shared_ptr<RawforgeObject> make(ServiceDelegate& delegate, std::shared_ptr<const ServiceStore> store,
                                              const FormatImportOperations& formats, Settings settings);

  // The exported object whose handlers call this one.
  std::shared_ptr<ExportedObject> exportedObject();
  // The application's manager on the connection; set before the connection is resumed.
  void setImportManager(std::shared_ptr<ImportManager> importManager) { importManager_ = std::move(importManager); }

  // (array of file references) -> (array of analysis dictionaries, one per regular file, in order).
  void analyzeFilesForImport(Value::Array arguments, ReplyBlock reply);
  // (array of import request dictionaries) -> (spectrum URIs, chromatogram URIs, errors, cancelled).
  // An empty request gets an empty reply at once.
  void importMassDataFiles(Value::Array arguments, ReplyBlock reply);
  // Cancels the latest import, when it still runs.
  void cancelImportOperation();

  // The analysis dictionary of one chosen file; none for a reference that is stale or names no
  // regular file.
  static std::optional<Value::Dictionary> analysisDictionary(const Value& reference,
                                                             const MassDataFileAnalysis::Limits& limits);

private:
  RawforgeObject(ServiceDelegate& delegate, std::shared_ptr<const ServiceStore> store,
                 const FormatImportOperations& formats, Settings settings);
  void replyWhenFinished(ImportOperation& operation, const ReplyBlock& reply);

  ServiceDelegate& delegate_;
  std::shared_ptr<const ServiceStore> store_;
  std::shared_ptr<ImportManager> importManager_;
  const FormatImportOperations& formats_;
  Settings settings_;
  std::mutex mutex_;
  std::weak_ptr<ImportOperation> importOperation_;
};

}  // namespace tessivane
