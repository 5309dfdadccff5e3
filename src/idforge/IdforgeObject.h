// IdforgeObject - what the search result import service exports on its connection
// (IdforgeProtocol): the analysis of chosen files and folders, the import of the files the user
// confirmed, and its cancellation.
//
// Handlers run on the connection's dispatch thread and return at once: the analysis and the imports
// run on the delegate's default queue and reply from there, so that a cancellation is heard while
// they run. Every request gets exactly one reply. An import request is split by type of data, one
// import operation per type in the order the types first appear, run one after another; files of a
// type the service cannot import are an error of the reply.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "idforge/SearchResultFileAnalysis.h"
#include "platform/core/Value.h"
#include "platform/ipc/ReplyBlock.h"

namespace tessivane {

class ExportedObject;
class ImportManager;
class SearchResultImportOperation;
class ServiceDelegate;
class ServiceStore;

class IdforgeObject : public std::enable_shared_from_this<IdforgeObject> {
public:
  struct Settings {
    SearchResultFileAnalysis::Limits analysisLimits;
    // How long an import waits for the application to name its store.
    std::chrono::milliseconds storeWait{120'000};
  };

  // The delegate outlives the object.
  static std::shared_ptr<IdforgeObject> make(ServiceDelegate& delegate, std::shared_ptr<const ServiceStore> store,
                                             Settings settings);

  // The exported object whose handlers call this one.
  std::shared_ptr<ExportedObject> exportedObject();
  // The application's manager on the connection; set before the connection is resumed.
  void setImportManager(std::shared_ptr<ImportManager> importManager) { importManager_ = std::move(importManager); }

  // (array of file or folder references) -> (array of analysis dictionaries, in order).
  void analyzeFilesForImport(Value::Array arguments, ReplyBlock reply);
  // (array of import file dictionaries) -> (search result URIs, errors, cancelled).
  void importDatabaseSearchFiles(Value::Array arguments, ReplyBlock reply);
  // Cancels the running import, when there is one.
  void cancelImportOperation();

  // The analysis of one chosen file or folder; none for a reference that is stale or names
  // neither a regular file nor a folder that can be analysed.
  static std::optional<Value::Dictionary> analysisDictionary(const Value& reference,
                                                             const SearchResultFileAnalysis::Limits& limits);

private:
  IdforgeObject(ServiceDelegate& delegate, std::shared_ptr<const ServiceStore> store, Settings settings);
  // The import operation of the files of one type of data; null for a type without one.
  std::shared_ptr<SearchResultImportOperation> makeImportOperation(std::string_view typeOfData,
                                                                   const std::vector<Value::Dictionary>& files);
  std::shared_ptr<SearchResultImportOperation> makeMZIdentImportOperation(const std::vector<Value::Dictionary>& files);
  std::shared_ptr<SearchResultImportOperation> makeMaxQuantImportOperation(const std::vector<Value::Dictionary>& files);
  void runImport(std::vector<std::shared_ptr<SearchResultImportOperation>> operations, std::vector<Error> errors,
                 const ReplyBlock& reply);

  ServiceDelegate& delegate_;
  std::shared_ptr<const ServiceStore> store_;
  std::shared_ptr<ImportManager> importManager_;
  Settings settings_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<SearchResultImportOperation>> importOperations_;
};

}  // namespace tessivane
