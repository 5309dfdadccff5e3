// SearchResultImportStart - how every search result import begins: it waits for the store, keeps
// the importable files, opens the progress window with the import's title and makes the contexts.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "idforge/SearchResultImportContexts.h"
#include "idforge/SearchResultImportFile.h"
#include "platform/core/Error.h"

namespace tessivane {

class ImportProgressWindow;
class ServiceStore;

// The importable files, with contexts made on the settled store; an error when the store does not
// settle within storeWait or no file is importable; no files when the window cannot open (it has
// said so itself).
[[nodiscard]] Expected<std::vector<const SearchResultImportFile*>> startSearchResultImport(
    const ServiceStore& store, std::chrono::milliseconds storeWait, const std::vector<SearchResultImportFile>& files,
    ImportProgressWindow& window, std::unique_ptr<SearchResultImportContexts>& contexts);

}  // namespace tessivane
