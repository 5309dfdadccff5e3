// SearchResultJoin - "Join" of the Database Searches list: the selected search results (search
// joins are no results and are left out) are merged into a new result, after a question whether
// the sources go ("Delete"), stay ("Keep") or nothing happens ("Cancel"). The new result is named
// after the shortest source name with " - joined", keeps a search engine the sources share, counts
// its proteins and peptides, and is saved; an alert tells the outcome. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class DataLibrary;
class DatabaseSearchResult;
class ManagedObject;
class ManagedObjectContext;

class SearchResultJoin {
public:
  static constexpr std::int64_t deleteResponse = AlertRequest::firstButtonReturn;
  static constexpr std::int64_t keepResponse = AlertRequest::secondButtonReturn;

  struct Environment {
    ManagedObjectContext* context = nullptr;  // the main context
    const DataLibrary* dataLibrary = nullptr;  // the sender of "dataLibraryChanged"
    // Shows the alert and hands the button's code to answer (AlertRequest::firstButtonReturn first).
    std::function<void(AlertRequest alert, std::function<void(std::int64_t response)> answer)> present;
  };

  explicit SearchResultJoin(Environment environment) : environment_(std::make_shared<Environment>(std::move(environment))) {}

  // Asks, then joins the search results among selected.
  void joinSelected(const std::vector<ManagedObject*>& selected);

private:
  static void join(Environment& environment, const std::vector<ManagedObjectID>& sourceIDs, bool withDeletion);

  std::shared_ptr<Environment> environment_;
};

}  // namespace tessivane
