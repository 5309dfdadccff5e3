// CollectionRowDeletion - deleting the selected rows of a collection's list table (its cut:). It
// asks nothing: the selected objects leave the collection and its panes (chromatograms also leave
// the collection's groups); those the collection owns (every relationship to their entity cascades)
// are deleted from the store, except search groups, which are only marked for the deletion program.
// When the save fails, the user is told why and the main context rolls back: the rows of the
// objects that still exist come back. Made for one deletion; main thread only.
#pragma once

#include <vector>

#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class DataCollection;
class DataCollectionListViewController;
class ManagedObject;

class CollectionRowDeletion {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;

  // rows: the table's rows, whose selection is that of selected.
  CollectionRowDeletion(DataCollectionListViewController& list, Rows& rows);

  void deleteSelected(const std::vector<ManagedObject*>& selected);

private:
  // The object's panes go and, when the collection owns it, the object (or, for a search group, its
  // mark for the deletion program); answers whether a search group was marked.
  bool deleteFromCollection(DataCollection& collection, ManagedObject& object);
  void restoreRowsAfterFailedSave(const std::vector<ManagedObjectHandle>& removed);

  DataCollectionListViewController& list_;
  Rows& rows_;
};

}  // namespace tessivane
