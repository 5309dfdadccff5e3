/*
 * Decides which drags a row of the source list takes and carries the drop out. A collection row
 * takes library references or work objects; the Object Store row takes work objects and ion or
 * protein groups. validateDrop looks only at the offered formats, and acceptDrop runs it again
 * before the archived reference is resolved to a stored object. From there the object is joined,
 * copied or flagged, a pane is requested when the target is a collection, and the collection or
 * entry is marked for a refresh.
 */
#include "tessivane/windows/collection/LibraryWindowViewControllerDrops.h"

#include <fmt/format.h>

#include <QtCore/QMimeData>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/LibraryWindowViewController.h"
#include "tessivane/windows/collection/PaneDataObjectCopy.h"
#include "tessivane/windows/collection/rules/CollectionListDrops.h"
#include "tessivane/windows/library/TableOfContentController.h"

namespace tessivane {
namespace {

constexpr std::string_view ionGroupEntity = "IonGroup";
constexpr std::string_view proteinGroupEntity = "ProteinGroup";

QString dropTypeText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool offers(const DragInfo& drag, std::string_view type) {
  return drag.mimeData != nullptr && drag.mimeData->hasFormat(dropTypeText(type));
}

// The object of the drag's reference of type in context's store; nullptr for none, damaged data,
// another store's URI or an object that is gone.
ManagedObject* draggedObject(const DragInfo& drag, std::string_view type, ManagedObjectContext& context) {
  if (!offers(drag, type)) return nullptr;
  const QByteArray bytes = drag.mimeData->data(dropTypeText(type));
  // The size limit comes before unarchiving, so an oversized payload is dropped without being
  // decoded.
  if (bytes.isEmpty() || bytes.size() > CollectionListDrops::largestReferenceBytes) return nullptr;
  ManagedObject* object = StoredObjectPasteboard::objectForArchivedReference(Data(bytes.begin(), bytes.end()), context);
  return object != nullptr && !object->isDeleted() ? object : nullptr;
}

// The store copy of object; nullptr, with a log line, for a kind that makes none or a failed copy.
ManagedObject* objectStoreCopyForDrop(ManagedObject& object) {
  Expected<RepresentedObject> copy = copyOfDataObject(RepresentedObject{.storedObject = &object});
  ManagedObject* made = copy ? copy->storedObject.get() : nullptr;
  // A successful result may still hold no stored object, or the original itself. Passing the
  // original on would let the callers rename it or change its flag, so it counts as no copy.
  if (made == nullptr || made == &object) {
    // The reason is appended only when the copy failed, because a successful result has no error
    // to read.
    logError(windowsLogCategory, fmt::format("A dropped {} object has no copy for the Object Store{}", object.entity().name(),
                                             copy ? std::string() : ": " + copy.error().description()));
    return nullptr;
  }
  return made;
}

// Runs after the objects have joined the collection. Without an arrangement it returns quietly,
// and an object that gets no pane only leaves a warning; membership stands either way.
void addPanes(DataCollection& collection, const std::vector<ManagedObject*>& objects) {
  ManagedObjectContext* context = collection.managedObjectContext();
  ArrangedCollectionPanes* panes = context != nullptr ? ArrangedCollectionPanes::of(*context) : nullptr;
  std::shared_ptr<PaneArrangement> arrangement = panes != nullptr ? panes->arrangementOf(collection) : nullptr;
  if (arrangement == nullptr) return;
  for (ManagedObject* object : objects)
    if (arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = object}, {}) == nullptr)
      logWarning(windowsLogCategory, fmt::format("A dropped {} object has no pane", object->entity().name()));
}

}  // namespace

LibraryWindowViewControllerDrops::LibraryWindowViewControllerDrops(TableOfContentController& tableOfContent, ManagedObjectContext* context)
    : tableOfContent_(tableOfContent), context_(context) {}

std::uint32_t LibraryWindowViewControllerDrops::validateDrop(const QModelIndex& index, const DragInfo& drag) const {
  const bool workObjects = offers(drag, StoredObjectPasteboard::objectStoreObjectsType);
  if (tableOfContent_.collectionOf(index) != nullptr) {
    if (workObjects) return DragOperation::copy;
    return offers(drag, StoredObjectPasteboard::libraryDataObjectsType) ? DragOperation::link : DragOperation::none;
  }
  const TableOfContentObject* entry = tableOfContent_.entryOf(index);
  // Only the Object Store entry at a path of length two takes drops; a row of that entry with a
  // longer or shorter path is refused.
  if (entry != nullptr && entry->identifier() == objectStoreIdentifier && tableOfContent_.pathOf(index).size() == 2)
    return workObjects || offers(drag, pasteboardType(ionGroupEntity).toStdString()) ||
                   offers(drag, pasteboardType(proteinGroupEntity).toStdString())
               ? DragOperation::copy
               : DragOperation::none;
  return DragOperation::none;
}

bool LibraryWindowViewControllerDrops::acceptDrop(const QModelIndex& index, const DragInfo& drag) {
  if (validateDrop(index, drag) == DragOperation::none) return false;
  if (DataCollection* collection = tableOfContent_.collectionOf(index)) {
    if (offers(drag, StoredObjectPasteboard::libraryDataObjectsType)) return acceptLibraryObjects(*collection, drag);
    return acceptWorkObjectsIntoCollection(*collection, drag);
  }
  // validateDrop let through no entry but the Object Store, so this row needs no second look at
  // its identifier.
  if (TableOfContentObject* objectStore = tableOfContent_.entryOf(index)) return acceptWorkObjectsIntoObjectStore(*objectStore, drag);
  return false;
}

// Spectra, runs, search results and ion groups join the collection, by kind in that order; each
// gets a pane.
bool LibraryWindowViewControllerDrops::acceptLibraryObjects(DataCollection& collection, const DragInfo& drag) {
  ManagedObjectContext& context = *context_;
  ManagedObject* object = draggedObject(drag, StoredObjectPasteboard::libraryDataObjectsType, context);
  // A dynamic_cast of nullptr yields nullptr, so a reference that resolved to nothing ends in the
  // same warning as an object of another kind.
  const bool isLibraryKind = dynamic_cast<Chromatogram*>(object) != nullptr || dynamic_cast<SpectrumSingle*>(object) != nullptr ||
                             dynamic_cast<IonGroup*>(object) != nullptr || dynamic_cast<DatabaseSearchResult*>(object) != nullptr;
  if (!isLibraryKind) {
    logWarning(windowsLogCategory, "A drop onto a data collection names no spectrum, run, search result or ion group of this store");
    return false;
  }
  // An object that is already a member skips the insertion but still goes on to addPanes and
  // counts as accepted; only a failed insertion refuses the drop.
  if (!collection.isMemberOfDataCollection(object) && !collection.addObjectToDataCollection(object)) return false;
  addPanes(collection, {object});
  collection.setRequiresLibraryObjectsRegeneration(true);
  return true;
}

bool LibraryWindowViewControllerDrops::acceptWorkObjectsIntoCollection(DataCollection& collection, const DragInfo& drag) {
  ManagedObjectContext& context = *context_;
  ManagedObject* object = draggedObject(drag, StoredObjectPasteboard::objectStoreObjectsType, context);
  ManagedObject* copy = object != nullptr ? objectStoreCopyForDrop(*object) : nullptr;
  if (copy == nullptr) return false;
  // The flag marks members of the Object Store, and this copy belongs to a collection instead.
  // acceptWorkObjectsIntoObjectStore sets the same flag to true.
  ignoreResult(copy->setValueForKey("objectStoreMember", PropertyValue(false)), "a kind without the flag is no work object");
  if (!collection.addObjectToDataCollection(copy)) {
    logError(windowsLogCategory, fmt::format(fmt::runtime(LibraryWindowViewController::addFailedMessage), copy->entity().managedObjectClassName()));
    return false;
  }
  addPanes(collection, {copy});
  collection.setRequiresDataObjectsRegeneration(true);
  return true;
}

// A work object is copied into the Object Store under its own name; an ion or protein group
// dragged from elsewhere joins it as it is.
bool LibraryWindowViewControllerDrops::acceptWorkObjectsIntoObjectStore(TableOfContentObject& objectStore, const DragInfo& drag) {
  ManagedObjectContext& context = *context_;
  ManagedObject* member = nullptr;
  // A work object that resolves settles the case: if its copy fails, member stays null and the
  // group types are not tried.
  if (ManagedObject* object = draggedObject(drag, StoredObjectPasteboard::objectStoreObjectsType, context)) {
    member = objectStoreCopyForDrop(*object);
    if (auto* stored = dynamic_cast<StoredObject*>(member)) {
      const std::string name = stored->objectName();
      // Cuts the name at its last " copy": "Run 5 copy 2" has it at index 5 and becomes "Run 5",
      // while a name without it stays as it is.
      if (const std::size_t copyAt = name.rfind(" copy"); copyAt != std::string::npos) stored->setObjectName(name.substr(0, copyAt));
    }
  } else {
    for (std::string_view entity : {ionGroupEntity, proteinGroupEntity}) {
      ManagedObject* group = draggedObject(drag, pasteboardType(entity).toStdString(), context);
      // The pasteboard type alone does not prove the kind, so the resolved object is checked
      // before it is taken.
      if (dynamic_cast<IonGroup*>(group) != nullptr || dynamic_cast<ProteinGroup*>(group) != nullptr) {
        member = group;
        break;
      }
    }
  }
  if (member == nullptr) return false;
  // A group joins by this flag alone, without a copy, so a failure to set it fails the drop.
  if (Expected<void> marked = member->setValueForKey("objectStoreMember", PropertyValue(true)); !marked) {
    logError(windowsLogCategory, fmt::format("A dropped {} object cannot join the Object Store: {}", member->entity().name(),
                                             marked.error().description()));
    return false;
  }
  objectStore.setNeedsToRefreshDisplayedObjects(true);
  return true;
}

}  // namespace tessivane
