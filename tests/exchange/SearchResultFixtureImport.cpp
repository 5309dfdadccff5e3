// SearchResultFixtureImport - search result fixtures imported through the service's operations.
#include "SearchResultFixtureImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "foundations/DataLibrary.h"
#include "idforge/MascotImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/MainQueue.h"
#include "support/TestData.h"

namespace tessivane::testing {

// The extension includes its dot, as in ".mzid", since it is compared with path::extension().
// Subfolders are not searched, and a folder that does not exist throws.
std::vector<std::filesystem::path> fixtureFiles(std::string_view folder, std::string_view extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(fixturePath(folder)))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  // A directory iterator gives files in no specified order; sorting makes the order of the imports
  // repeatable.
  std::ranges::sort(files);
  return files;
}

SearchResultImportFile analysedSearchResultFile(const std::filesystem::path& path) {
  Value reference = FileReference::toFile(path).value().toValue();
  std::optional<Value::Dictionary> dictionary = SearchResultFileAnalysis::analyzeSearchResultFile(path, reference, {});
  // A file the analysis gives no dictionary for still yields an import file, made from an empty
  // dictionary.
  return SearchResultImportFile::fromDictionary(dictionary.value_or(Value::Dictionary{}));
}

SearchResultFixtureImport::SearchResultFixtureImport(std::shared_ptr<PersistentStoreCoordinator> coordinator,
                                                     DataLibrary& library) {
  // The deleter does nothing, so the pointer does not own the library: the caller must keep it
  // alive as long as the store may use it.
  store_->settle(ServiceStore::Open{std::move(coordinator), std::shared_ptr<DataLibrary>(&library, [](DataLibrary*) {})});
}

std::size_t SearchResultFixtureImport::run(const std::shared_ptr<SearchResultImportOperation>& operation) {
  EXPECT_TRUE(queue_.addOperation(operation).has_value());
  // The wait serves the main queue on this thread, so work the operation sends there can run
  // instead of blocking it. A timeout fails the expectation, and the count is still taken from
  // whatever was imported.
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5),
                                           std::chrono::milliseconds(5)));
  return operation->importedDatabaseSearchResultIDs().size();
}

std::size_t SearchResultFixtureImport::importMascot(std::vector<std::filesystem::path> files) {
  std::vector<SearchResultImportFile> mascot;
  for (const auto& file : files) mascot.push_back(analysedSearchResultFile(file));
  MascotImportOperation::Settings settings;
  settings.storeWait = std::chrono::milliseconds(200);
  return run(std::make_shared<MascotImportOperation>(std::move(mascot), store_, manager_, queue_, settings));
}

}  // namespace tessivane::testing
