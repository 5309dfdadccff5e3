/*
 * Answers a collection's questions about its panes by finding or making its PaneArrangement and
 * passing the question on. PaneArrangement::of finds an arrangement that already belongs to a
 * collection, while held_ keeps a shared reference so that it lives on between calls. Whatever
 * goes through arrangementOf first clears stale entries, so even a count can change held_. The
 * save hook goes round arrangementOf and leaves held_ alone.
 */
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"

#include <memory>

#include "platform/archive/ValueTransformerRegistry.h"
#include "stored/DataCollection.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/ViewControllerArrayTransformer.h"

namespace tessivane {

Subscription ArrangedCollectionPanes::install(const PaneEnvironment& environment) {
  ValueTransformerRegistry::shared().registerTransformer(std::string(ViewControllerArrayTransformer::name),
                                                         std::make_shared<ViewControllerArrayTransformer>(environment));
  return DataCollectionPanes::registerForContext(*environment.mainContext,
                                                 std::make_shared<ArrangedCollectionPanes>(environment));
}

// The cast gives nullptr when the context's panes are of another class, so callers must test the
// answer.
ArrangedCollectionPanes* ArrangedCollectionPanes::of(const ManagedObjectContext& context) {
  return dynamic_cast<ArrangedCollectionPanes*>(&DataCollectionPanes::of(context));
}

std::shared_ptr<PaneArrangement> ArrangedCollectionPanes::arrangementOf(DataCollection& collection) {
  dropArrangementsWithoutCollection();
  // An arrangement that is still owned elsewhere is taken up again rather than doubled. lock()
  // gives nothing when no shared_ptr owns it, and then a new one is made below.
  if (PaneArrangement* existing = PaneArrangement::of(&collection))
    if (std::shared_ptr<PaneArrangement> shared = existing->weak_from_this().lock()) {
      held_.try_emplace(collection.objectID(), shared);
      return shared;
    }
  auto made = std::make_shared<PaneArrangement>(&collection, environment_);
  // Assigns rather than only inserts: an entry left under the same ID would otherwise stay and the
  // new arrangement would not be held.
  held_.insert_or_assign(collection.objectID(), made);
  return made;
}

void ArrangedCollectionPanes::dropArrangementsWithoutCollection() {
  std::vector<std::shared_ptr<PaneArrangement>> dropped;  // they go once the table is consistent
  for (auto entry = held_.begin(); entry != held_.end();) {
    DataCollection* collection = entry->second->collection();
    if (collection != nullptr && !collection->isDeleted()) {
      ++entry;
      continue;
    }
    // The pointer is moved out before the erase, so the arrangement outlives its entry; erase
    // hands back the next valid iterator.
    dropped.push_back(std::move(entry->second));
    entry = held_.erase(entry);
  }
}

// The counts are questions of the collection's texts, which read its panes.
std::size_t ArrangedCollectionPanes::visiblePaneCount(const DataCollection& collection) const {
  // Counting may make the arrangement and alter held_, hence the casts; do not call this while
  // walking held_.
  return const_cast<ArrangedCollectionPanes*>(this)->arrangementOf(const_cast<DataCollection&>(collection))->numberOfVisibleViews();
}

std::size_t ArrangedCollectionPanes::hiddenPaneCount(const DataCollection& collection) const {
  return const_cast<ArrangedCollectionPanes*>(this)->arrangementOf(const_cast<DataCollection&>(collection))->numberOfHiddenViews();
}

// Panes never read are archived as they were stored: nothing to do.
void ArrangedCollectionPanes::collectionWillSave(DataCollection& collection) {
  if (PaneArrangement* arrangement = PaneArrangement::of(&collection)) arrangement->collectionWillSave();
}

void ArrangedCollectionPanes::dataLibraryObjectsWillBeDeleted(DataCollection& collection, const std::vector<ManagedObject*>& objects) {
  // Leaves before arrangementOf, so that an empty list makes no arrangement.
  if (objects.empty()) return;
  arrangementOf(collection)->dataLibraryObjectsWillBeDeleted(objects);
}

void ArrangedCollectionPanes::removeAllPanesForDataObject(DataCollection& collection, ManagedObject& object, bool forwardToProxies) {
  arrangementOf(collection)->removeAllViewsForDataObject(object, forwardToProxies);
}

}  // namespace tessivane
