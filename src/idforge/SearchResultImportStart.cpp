// SearchResultImportStart - the common beginning of the search result imports.
#include "idforge/SearchResultImportStart.h"

#include <fmt/format.h>

#include <string>

#include "foundations/protocols/ProgressDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "service/ImportProgressWindow.h"
#include "service/LeftoverImportRemoval.h"
#include "service/ServiceStore.h"

namespace tessivane {

// The returned pointers point into files, so that vector must outlive them and stay unchanged.
// contexts is set only when the importable files are returned; on an error or an empty answer it
// is left as it was.
Expected<std::vector<const SearchResultImportFile*>> startSearchResultImport(
    const ServiceStore& store, std::chrono::milliseconds storeWait, const std::vector<SearchResultImportFile>& files,
    ImportProgressWindow& window, std::unique_ptr<SearchResultImportContexts>& contexts) {
  using Progress = ProgressDictionary;
  Expected<ServiceStore::Open> settled = store.waitUntilSettled(storeWait);
  if (!settled) return unexpected(IdforgeErrors::importError(settled.error(), IdforgeErrors::noStore));
  std::vector<const SearchResultImportFile*> importable;
  for (const SearchResultImportFile& file : files)
    if (file.importable) importable.push_back(&file);
  // Tested before the window opens, so that a request with nothing to import shows no window.
  if (importable.empty()) return unexpected(IdforgeErrors::dispatchError(IdforgeErrors::nothingToImport));
  // An empty list is a success value here, so the caller must test for it before it uses contexts.
  if (!window.open()) return std::vector<const SearchResultImportFile*>();
  window.send({{Progress::message, "Importing database search files"}, {Progress::info, ""}, {Progress::cancel, true}});
  // Done before the contexts exist, and with them the marks of this import, so none of its own
  // results can be among the leftovers.
  removeLeftoverImports(*settled, idforgeLogCategory);
  contexts = std::make_unique<SearchResultImportContexts>(*settled);
  const std::string title = importable.size() == 1
                                ? std::string("Importing a Database Search Result File")
                                : fmt::format("Importing {} database search result files.", importable.size());
  window.send({{Progress::message, title}, {Progress::maximumIndicatorValue, -1}});
  return importable;
}

}  // namespace tessivane
