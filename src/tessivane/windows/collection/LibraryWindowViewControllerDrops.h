// LibraryWindowViewControllerDrops - drops onto the library window's source list. Stored objects
// dragged from the library lists join a collection (linked); work objects are copied into a
// collection, or into the Object Store. References are resolved only in the main context's own
// store: other stores' URIs and damaged data name nothing. Nothing is saved here. Owned by the
// library window's view controller; main thread only.
#pragma once

#include <cstdint>

class QModelIndex;

namespace tessivane {

class DataCollection;
class ManagedObjectContext;
class TableOfContentController;
class TableOfContentObject;
struct DragInfo;

class LibraryWindowViewControllerDrops {
public:
  // context: the main context, whose store the references name.
  LibraryWindowViewControllerDrops(TableOfContentController& tableOfContent, ManagedObjectContext* context);

  std::uint32_t validateDrop(const QModelIndex& index, const DragInfo& drag) const;
  bool acceptDrop(const QModelIndex& index, const DragInfo& drag);

private:
  bool acceptLibraryObjects(DataCollection& collection, const DragInfo& drag);
  bool acceptWorkObjectsIntoCollection(DataCollection& collection, const DragInfo& drag);
  bool acceptWorkObjectsIntoObjectStore(TableOfContentObject& objectStore, const DragInfo& drag);

  TableOfContentController& tableOfContent_;
  ManagedObjectContext* context_;
};

}  // namespace tessivane
