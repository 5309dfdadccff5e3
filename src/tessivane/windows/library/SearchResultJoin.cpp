// SearchResultJoin - the join of selected search results into a new one.
#include "tessivane/windows/library/SearchResultJoin.h"

#include <optional>
#include <string>
#include <typeinfo>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataLibraryChanged.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/identifications/SearchResultMerging.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/library/rules/LibraryTableActionRules.h"

namespace tessivane {
namespace {

// Merges search results in two stages with a question between them. The first stage keeps only the
// object IDs of the selection, and the second, run from the answer, looks each one up again, fills
// a new result from those still there, saves and announces it. The answer callback shares the
// environment instead of pointing at the SearchResultJoin, so it can run after that object is
// gone. Outcomes reach the user as alerts with a single button, whose answer is ignored.
void tell(SearchResultJoin::Environment& environment, AlertRequest alert) {
  environment.present(std::move(alert), [](std::int64_t) {});
}

}  // namespace

// Filters the selection down to IDs and returns as soon as the question is handed over; the join
// itself runs from the answer callback. Null entries and objects of other classes are dropped
// silently.
void SearchResultJoin::joinSelected(const std::vector<ManagedObject*>& selected) {
  std::vector<ManagedObjectID> sources;
  for (ManagedObject* object : selected) {
    // Exactly search results: a search join is a class of its own and no source.
    if (object != nullptr && typeid(*object) == typeid(DatabaseSearchResult)) sources.push_back(object->objectID());
  }
  // This also covers a selection that has rows but no plain search result, such as one made up of
  // search joins alone.
  if (sources.empty()) {
    tell(*environment_, AlertRequest{.style = ReportStyle::informational,
                                     .messageText = "No Database Search Results selected to join.",
                                     .buttons = {"Ok"}});
    return;
  }
  AlertRequest question{
      .style = ReportStyle::informational,
      .messageText = fmt::format("Joining {} Database Searches: \n\nFollowed by their deletion ?", sources.size()),
      .buttons = {"Delete", "Keep", "Cancel"},
  };
  // The IDs are captured by value because the managed objects may be deleted while the question is
  // open. The copied shared pointer keeps the context pointer and the present function reachable
  // for the join.
  environment_->present(std::move(question), [environment = environment_, sources](std::int64_t response) {
    // Cancel, like any response other than the first two buttons, ends here, before an object has
    // been inserted.
    if (response != deleteResponse && response != keepResponse) return;
    const bool withDeletion = response == deleteResponse;
    logInfo(windowsLogCategory, fmt::format("Joining database searches with delete: {}", withDeletion ? 1 : 0));
    join(*environment, sources, withDeletion);
  });
}

void SearchResultJoin::join(Environment& environment, const std::vector<ManagedObjectID>& sourceIDs, bool withDeletion) {
  ManagedObjectContext& context = *environment.context;
  std::vector<DatabaseSearchResult*> sources;
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> engines;
  for (const ManagedObjectID& id : sourceIDs) {
    // A failed lookup and an object of another class both give nullptr, so one vanished source is
    // skipped and the rest are still joined.
    Expected<ManagedObject*> object = context.existingObjectWithID(id);
    auto* result = object ? dynamic_cast<DatabaseSearchResult*>(*object) : nullptr;
    if (result == nullptr) continue;  // gone since it was selected
    sources.push_back(result);
    // Name and engine are read here, before the merge, which may be told to delete the sources.
    names.push_back(result->databaseSearchResultName());
    engines.push_back(result->typeOfSearchEngine());
  }
  Expected<DatabaseSearchResult*> joined = context.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName);
  if (!joined) {
    tell(environment, AlertRequest{.style = ReportStyle::warning,
                                   .messageText = "Error when joining Database Searches.",
                                   .informativeText = "Reason: " + joined.error().message(),
                                   .buttons = {"Ok"}});
    return;
  }
  DatabaseSearchResult& target = **joined;
  target.setDatabaseSearchResultName(LibraryTableActionRules::joinedName(names));
  target.setTypeOfSearchEngine(LibraryTableActionRules::joinedSearchEngine(engines));
  Expected<void> merged = importDatabaseSearchResults(target, sources, withDeletion);
  // The counts are taken from the target's own relationships, so they have to follow the merge;
  // before it they would not include the merged proteins and peptides.
  const auto proteins = static_cast<std::int64_t>(target.proteinID().size());
  const auto peptides = static_cast<std::int64_t>(target.peptideID().size());
  target.setNumberOfProteins(proteins);
  target.setNumberOfPeptides(peptides);
  // Saving comes before the announcement, so a failed save returns without telling the lists of
  // the new result.
  Expected<void> saved = context.save();
  if (!saved) {
    tell(environment, AlertRequest{.style = ReportStyle::warning,
                                   .messageText = "Error when joining Database Searches.",
                                   .informativeText = "The store could not be saved after join.Reason: " +
                                                      saved.error().message(),
                                   .buttons = {"Ok"}});
    return;
  }
  // The lists learn of the new result as of any other new object.
  postDataLibraryChanged(environment.dataLibrary, {target.objectID()}, PostingStyle::now);
  // The target is already saved and announced at this point, so the merge outcome only decides
  // which alert closes the join.
  if (!merged) {
    logError(windowsLogCategory, "Joining database searches: " + merged.error().description());
    tell(environment, AlertRequest{.style = ReportStyle::warning,
                                   .messageText = "Error when joining Database Searches.",
                                   .informativeText = "Reason: " + merged.error().message(),
                                   .buttons = {"Ok"}});
    return;
  }
  tell(environment,
       AlertRequest{.style = ReportStyle::informational,
                    .messageText = "Database Searches successfully joined.",
                    .informativeText = fmt::format("The new Database Search contains {} proteins with {} peptides",
                                                   proteins, peptides),
                    .buttons = {"Ok"}});
}

}  // namespace tessivane
