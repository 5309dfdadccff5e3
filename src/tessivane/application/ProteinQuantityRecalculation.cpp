// ProteinQuantityRecalculation - every stored protein quantity recomputed in a context of its own.
#include "tessivane/application/ProteinQuantityRecalculation.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/MergePolicy.h"
#include "platform/store/Predicate.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {
namespace {

constexpr std::string_view notDestinedForDeletionFormat = "destinedForDeletion == FALSE";

// The main context takes the saved proteins a few at a time, as many as fit in one slice of the
// main queue; the rest follow in later slices, after whatever else the main queue has to do.
constexpr std::chrono::microseconds mainQueueSliceBudget{4000};
constexpr std::size_t proteinsMergedAtOnce = 32;

// The objects of entityName (matching format when it is not empty) as T; a failed fetch finds
// nothing, with a log line.
template <typename T>
std::vector<T*> fetchForRecalculation(ManagedObjectContext& context, std::string_view entityName, std::string_view format) {
  FetchRequest request{.entityName = std::string(entityName)};
  if (!format.empty()) {
    Expected<Predicate> predicate = Predicate::withFormat(format);
    if (!predicate) return {};
    request.predicate = std::move(*predicate);
  }
  Expected<ObjectList> objects = context.executeFetchRequest(request);
  if (!objects) {
    logWarning(applicationLogCategory,
               fmt::format("Protein quantities: the {} objects could not be fetched: {}", entityName,
                           objects.error().description()));
    return {};
  }
  std::vector<T*> typed;
  typed.reserve(objects->size());
  for (ManagedObject* object : *objects)
    if (auto* cast = dynamic_cast<T*>(object)) typed.push_back(cast);
  return typed;
}

bool groupHasChromatograms(const ChromatogramGroup* group) { return group != nullptr && !group->chromatograms().empty(); }

void recalculateSearchResults(ManagedObjectContext& context) {
  for (DatabaseSearchResult* result : fetchForRecalculation<DatabaseSearchResult>(context, "DatabaseSearchResult", notDestinedForDeletionFormat)) {
    if (result->chromatogram() == nullptr && !groupHasChromatograms(result->chromatogramGroup())) continue;
    for (ProteinID* protein : result->proteinID()) protein->recalculateAllProteinQuantities();
  }
}

bool anyResultHasAChromatogram(const DatabaseSearchJoin& join) {
  for (const DatabaseSearchResult* result : join.databaseSearchResults())
    if (result->chromatogram() != nullptr) return true;
  return false;
}

void recalculateSearchGroups(ManagedObjectContext& context) {
  for (DatabaseSearchJoin* join : fetchForRecalculation<DatabaseSearchJoin>(context, "DatabaseSearchJoin", notDestinedForDeletionFormat)) {
    if (join->chromatogramGroup() == nullptr && !anyResultHasAChromatogram(*join)) continue;
    for (ProteinIDJoined* protein : join->proteinIDsJoined()) protein->recalculateAllProteinQuantities();
  }
}

void recalculateProteinGroups(ManagedObjectContext& context) {
  for (ProteinGroup* group : fetchForRecalculation<ProteinGroup>(context, "ProteinGroup", {})) {
    if (group->chromatogram() == nullptr && !groupHasChromatograms(group->chromatogramGroup())) continue;
    for (Protein* protein : group->proteins()) protein->recalculateAllProteinQuantities();
  }
}

Expected<void> saveRecalculatedContext(const ProteinQuantityRecalculation::Save& save, ManagedObjectContext& context) {
  return save ? save(context) : context.save();
}

std::vector<ManagedObjectID> idsOf(const ObjectList& objects) {
  std::vector<ManagedObjectID> ids;
  ids.reserve(objects.size());
  for (const ManagedObject* object : objects) ids.push_back(object->objectID());
  return ids;
}

}  // namespace

struct ProteinQuantityRecalculation::Shared {
  Host host;
  mutable std::mutex mutex;
  std::shared_ptr<ManagedObjectContext> localObjectContext;

  void setLocalObjectContext(std::shared_ptr<ManagedObjectContext> context) {
    std::lock_guard lock(mutex);
    localObjectContext = std::move(context);
  }
  // Clears the field unless a later run holds it now.
  void releaseLocalObjectContext(const ManagedObjectContext* own) {
    std::lock_guard lock(mutex);
    if (localObjectContext.get() == own) localObjectContext.reset();
  }
  void alert(const Error* error) const {
    if (host.presentAlert) host.presentAlert(failureAlert(error));
  }
  // On the main queue, after the save: the main context takes the saved proteins from next on, as
  // many as the slice allows, and the rest in a later task; after the last, the tables reload.
  static void mergeSavedProteins(const std::shared_ptr<Shared>& shared,
                                 std::shared_ptr<const std::vector<ManagedObjectID>> saved, std::size_t next) {
    ManagedObjectContext& main = shared->host.delegate->managedObjectContext();
    const auto end = std::chrono::steady_clock::now() + mainQueueSliceBudget;
    while (next < saved->size() && std::chrono::steady_clock::now() < end) {
      const std::size_t last = std::min(saved->size(), next + proteinsMergedAtOnce);
      main.mergeChanges({.updated = std::vector<ManagedObjectID>(saved->begin() + static_cast<std::ptrdiff_t>(next),
                                                                 saved->begin() + static_cast<std::ptrdiff_t>(last))});
      next = last;
    }
    if (next < saved->size()) {
      shared->host.mainQueue->post([shared, saved = std::move(saved), next] { mergeSavedProteins(shared, saved, next); });
      return;
    }
    if (shared->host.reloadProteinTables) shared->host.reloadProteinTables();
  }
};

ProteinQuantityRecalculation::ProteinQuantityRecalculation(Host host) : shared_(std::make_shared<Shared>()) {
  shared_->host = std::move(host);
}

ProteinQuantityRecalculation::~ProteinQuantityRecalculation() = default;

std::shared_ptr<ManagedObjectContext> ProteinQuantityRecalculation::localObjectContext() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->localObjectContext;
}

void ProteinQuantityRecalculation::start() {
  auto context = std::make_shared<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue,
                                                        shared_->host.mainQueue);
  context->setPersistentStoreCoordinator(shared_->host.delegate->managedObjectContext().sharedPersistentStoreCoordinator());
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  shared_->setLocalObjectContext(context);
  ManagedObjectContext& working = *context;
  // The block keeps the context until its end and hands it to the main queue then, so that the
  // context is never destroyed from a block of its own queue.
  working.perform([shared = shared_, keep = std::move(context)]() mutable {
    ProcessDelegateProtocol& delegate = *shared->host.delegate;
    delegate.disableSuddenAndAutomaticTermination(terminationReason);
    recalculateSearchResults(*keep);
    recalculateSearchGroups(*keep);
    recalculateProteinGroups(*keep);
    auto recalculated = std::make_shared<const std::vector<ManagedObjectID>>(idsOf(keep->updatedObjects()));
    Expected<void> saved = saveRecalculatedContext(shared->host.savePrivateContext, *keep);
    if (!saved)
      logError(applicationLogCategory, "Recalculated protein quantities could not be saved: " + saved.error().description());
    keep->reset();  // its objects go here, not in a slice of the main queue
    shared->releaseLocalObjectContext(keep.get());
    delegate.enableSuddenAndAutomaticTermination(terminationReason, finishedReason);
    shared->host.mainQueue->post([shared, saved, recalculated = std::move(recalculated), finished = std::move(keep)] {
      if (saved) {
        Shared::mergeSavedProteins(shared, recalculated, 0);
      } else {
        shared->alert(&saved.error());
      }
    });
  });
}

AlertRequest ProteinQuantityRecalculation::failureAlert(const Error* error) {
  std::string information(failureInformation);
  if (error != nullptr && !error->description().empty()) information += fmt::format("Reason: {}", error->description());
  return AlertRequest{.style = ReportStyle::critical, .messageText = std::string(failureMessage),
                      .informativeText = std::move(information)};
}

}  // namespace tessivane
