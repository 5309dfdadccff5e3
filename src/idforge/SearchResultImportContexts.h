// SearchResultImportContexts - the contexts a search result import works in: a private context on
// the store and its private child, in which the files are read; and the import marks of the
// results it imports. While the object lives, both contexts are marked as importing; that mark
// goes on every way out.
#pragma once

#include <memory>

#include "platform/core/Error.h"
#include "idforge/SearchResultImportMarks.h"
#include "platform/store/ManagedObjectContext.h"
#include "service/ServiceStore.h"

namespace tessivane {

class SearchResultImportContexts {
public:
  explicit SearchResultImportContexts(const ServiceStore::Open& store);
  ~SearchResultImportContexts();
  SearchResultImportContexts(const SearchResultImportContexts&) = delete;
  SearchResultImportContexts& operator=(const SearchResultImportContexts&) = delete;

  // Saves the import context into the service context, and that into the store, each on its queue.
  [[nodiscard]] Expected<void> saveBoth();

  ManagedObjectContext service;
  ManagedObjectContext import;
  SearchResultImportMarks marks;
};

}  // namespace tessivane
