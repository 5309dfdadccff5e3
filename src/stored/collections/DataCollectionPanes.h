// DataCollectionPanes - what a data collection asks of the panes that show it: how many panes are
// visible and hidden, archiving them before a save, and dropping the panes of objects about to be
// deleted or of a spectrum view that goes.
//
// The pane arrangement of the application implements it and registers itself for the main
// context; until then (and in programs without panes) a collection sees the null panes: no panes,
// nothing to archive or drop. A registration lasts as long as its token.
//
// Requires: the calls are made on the context's queue. Registration is thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/observe/Subscription.h"

namespace tessivane {

class DataCollection;
class ManagedObject;
class ManagedObjectContext;

class DataCollectionPanes {
public:
  virtual ~DataCollectionPanes() = default;

  // Panes over all rows of the visible grid, and panes in the hidden list.
  virtual std::size_t visiblePaneCount(const DataCollection& collection) const = 0;
  virtual std::size_t hiddenPaneCount(const DataCollection& collection) const = 0;
  // Before the collection is saved: the panes are archived into its stored attributes.
  virtual void collectionWillSave(DataCollection& collection) = 0;
  // Objects of the library are about to be deleted: their panes go, the other panes are told.
  virtual void dataLibraryObjectsWillBeDeleted(DataCollection& collection,
                                               const std::vector<ManagedObject*>& objects) = 0;
  // Removes every pane that shows object, in the collection and, when asked, in its proxies.
  virtual void removeAllPanesForDataObject(DataCollection& collection, ManagedObject& object,
                                           bool forwardToProxies) = 0;

  // The panes registered for context, or the null panes.
  static DataCollectionPanes& of(const ManagedObjectContext& context);
  // Makes panes the panes of context's collections until the token ends.
  static Subscription registerForContext(const ManagedObjectContext& context,
                                         std::shared_ptr<DataCollectionPanes> panes);
};

}  // namespace tessivane
