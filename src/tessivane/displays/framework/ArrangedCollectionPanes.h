// ArrangedCollectionPanes - the panes of the stored collections of one context, as the collections
// ask for them (DataCollectionPanes): a side table of each collection's PaneArrangement by object
// ID, made and restored on the first question, and let go once the collection is deleted or the
// context reset (an arrangement a window holds stays with the window); their managers get the
// environment it was made with. install() registers it for the environment's main context, and the
// rows transformer under its name, for as long as the token lasts.
// Main thread only.
#pragma once

#include <map>
#include <memory>

#include "platform/observe/Subscription.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/collections/DataCollectionPanes.h"
#include "tessivane/displays/framework/PaneEnvironment.h"

namespace tessivane {

class PaneArrangement;

class ArrangedCollectionPanes final : public DataCollectionPanes {
public:
  explicit ArrangedCollectionPanes(PaneEnvironment environment) : environment_(std::move(environment)) {}

  // Requires: environment names a main context.
  static Subscription install(const PaneEnvironment& environment);
  // The panes of the context's collections, when install() made them.
  static ArrangedCollectionPanes* of(const ManagedObjectContext& context);

  // The arrangement of collection, made and restored on the first call.
  std::shared_ptr<PaneArrangement> arrangementOf(DataCollection& collection);
  // Lets go of the arrangements whose collection is deleted or whose context was reset.
  void dropArrangementsWithoutCollection();

  std::size_t visiblePaneCount(const DataCollection& collection) const override;
  std::size_t hiddenPaneCount(const DataCollection& collection) const override;
  void collectionWillSave(DataCollection& collection) override;
  void dataLibraryObjectsWillBeDeleted(DataCollection& collection, const std::vector<ManagedObject*>& objects) override;
  void removeAllPanesForDataObject(DataCollection& collection, ManagedObject& object, bool forwardToProxies) override;

private:
  PaneEnvironment environment_;
  std::map<ManagedObjectID, std::shared_ptr<PaneArrangement>> held_;
};

}  // namespace tessivane
