// PrecursorDeterminationDisplay - a precursor determination's group in its collection.
#include "tessivane/windows/app/PrecursorDeterminationDisplay.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/PrecursorListGroup.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/windows/LogCategory.h"

namespace tessivane {

bool PrecursorDeterminationDisplay::open(PrecursorListGroup& group, DataCollection& collection) {
  // Read first because both log lines name the collection; one without a name appears as an empty
  // string.
  const std::string collectionName = collection.name().value_or(std::string());
  // Checked before any lookup, so that no pane is opened for data about to vanish. The group
  // itself is left alone, and the caller just gets false.
  if (collection.isDeleted() || collection.destinedForDeletion()) {
    logInfo(windowsLogCategory,
            fmt::format("The data collection \"{}\" is being deleted: no pane of its new precursor list group opened",
                        collectionName));
    return false;
  }
  ManagedObjectContext* context = collection.managedObjectContext();
  // Each lookup hands a null on to the next: without a context there are no panes, and without
  // panes no arrangement. One test below therefore covers every missing link.
  ArrangedCollectionPanes* panes = context != nullptr ? ArrangedCollectionPanes::of(*context) : nullptr;
  std::shared_ptr<PaneArrangement> arrangement = panes != nullptr ? panes->arrangementOf(collection) : nullptr;
  // Only a view controller that was really made counts as an opened pane; a null answer falls
  // through to the log line.
  if (arrangement != nullptr &&
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = &group}, {}) != nullptr)
    return true;
  logInfo(windowsLogCategory,
          fmt::format("The precursor list group \"{}\" was added to the data collection \"{}\"; no kind of pane "
                      "shows it, so no pane opened",
                      group.name().value_or(std::string()), collectionName));
  return false;
}

}  // namespace tessivane
