// SearchResultFixtureImport - imports the search result files of the shared fixtures into the store
// of a test, through the import operations of the identification service, as the application does.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "foundations/protocols/ImportManager.h"
#include "idforge/SearchResultImportFile.h"
#include "platform/ops/OperationQueue.h"
#include "service/ServiceStore.h"

namespace tessivane {
class DataLibrary;
class PersistentStoreCoordinator;
class SearchResultImportOperation;
}  // namespace tessivane

namespace tessivane::testing {

class SilentImportManager final : public ImportManager {
public:
  void openProgressManager() override {}
  void updateProgressManager(Value::Dictionary) override {}
  void closeProgressManager() override {}
};

// The files of a fixture folder with that extension, sorted.
std::vector<std::filesystem::path> fixtureFiles(std::string_view folder, std::string_view extension);
// The import file the service's analysis makes of path.
SearchResultImportFile analysedSearchResultFile(const std::filesystem::path& path);

class SearchResultFixtureImport {
public:
  // The imports go into the store of coordinator, with their marks in library.
  SearchResultFixtureImport(std::shared_ptr<PersistentStoreCoordinator> coordinator, DataLibrary& library);

  // Runs operation to its end, serving the main queue, and answers how many results it imported.
  std::size_t run(const std::shared_ptr<SearchResultImportOperation>& operation);
  // Imports the Mascot XML files; answers how many results were imported.
  std::size_t importMascot(std::vector<std::filesystem::path> files);

  const std::shared_ptr<ServiceStore>& store() const { return store_; }
  const std::shared_ptr<SilentImportManager>& manager() const { return manager_; }
  OperationQueue& queue() { return queue_; }

private:
  std::shared_ptr<ServiceStore> store_ = std::make_shared<ServiceStore>();
  std::shared_ptr<SilentImportManager> manager_ = std::make_shared<SilentImportManager>();
  OperationQueue queue_;
};

}  // namespace tessivane::testing
