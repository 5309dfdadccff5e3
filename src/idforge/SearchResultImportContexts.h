// SearchResultImportContexts - the contexts a search result import works in: a private context on
// the store and its private child, in which the files are read. While the object lives, both are
// marked as importing; the mark goes on every way out.
#pragma once

#include <memory>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

class PersistentStoreCoordinator;

class SearchResultImportContexts {
public:
  explicit SearchResultImportContexts(std::shared_ptr<PersistentStoreCoordinator> coordinator);
  ~SearchResultImportContexts();
  SearchResultImportContexts(const SearchResultImportContexts&) = delete;
  SearchResultImportContexts& operator=(const SearchResultImportContexts&) = delete;

  // Saves the import context into the service context, and that into the store, each on its queue.
  [[nodiscard]] Expected<void> saveBoth();

  ManagedObjectContext service;
  ManagedObjectContext import;
};

}  // namespace tessivane
