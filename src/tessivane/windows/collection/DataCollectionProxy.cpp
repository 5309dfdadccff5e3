/*
 * Creates, places and removes the panes of a proxy. Adding a pane and removing an object's panes
 * go through the window's grid when there is one, else straight to the proxy's own arrangement.
 * The collection is looked up again through realObject() on each removal, so one that is gone is
 * simply skipped.
 */
#include "tessivane/windows/collection/DataCollectionProxy.h"

#include <cmath>

#include "stored/DataCollection.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/rules/PaneGridPlacement.h"

namespace tessivane {

// The ID is copied here, so realObjectID() still answers after realObject() has become nullptr.
DataCollectionProxy::DataCollectionProxy(DataCollection* collection, PaneEnvironment environment)
    : realObjectID_(collection != nullptr ? std::optional<ManagedObjectID>(collection->objectID()) : std::nullopt),
      arrangement_(
          std::make_shared<PaneArrangement>(collection, std::move(environment), PaneArrangement::Role::proxy)) {}

// A controller of another type also gives nullptr, so callers then take the path without a grid.
DataCollectionGraphicsViewController* DataCollectionProxy::graphicViewController() const {
  return dynamic_cast<DataCollectionGraphicsViewController*>(arrangement_->graphicViewController());
}

DataCollectionProxy::Manager DataCollectionProxy::newViewControllerForDataObject(const RepresentedObject& dataObject,
                                                                                 const Value::Dictionary& context) {
  return arrangement_->newViewControllerForDataObject(dataObject, context);
}

DataCollectionProxy::Manager DataCollectionProxy::addViewControllerForDataObject(const RepresentedObject& dataObject,
                                                                                 const Value::Dictionary& context) {
  if (DataCollectionGraphicsViewController* grid = graphicViewController())
    return grid->addViewControllerForDataObject(dataObject, context);
  Manager manager = arrangement_->newViewControllerForDataObject(dataObject, context);
  // With no display for the object, nothing is inserted and the caller gets nullptr.
  if (manager != nullptr) placeWithoutGrid(manager, PaneArrangement::positionOf(context));
  return manager;
}

void DataCollectionProxy::placeWithoutGrid(const Manager& manager, std::optional<Point> position) {
  // Position (2, 1) or none goes to the arrangement unchanged; a usable (-1, 2) needs a slot
  // worked out first.
  const bool negative = position && PaneGridPlacement::isUsableLocation(*position) && (position->x < 0.0 || position->y < 0.0);
  if (!negative) {
    arrangement_->insertViewController(manager, position);
    return;
  }
  // The row lengths are read before the insertion, so the slot is chosen among the panes already
  // visible.
  const auto lengths = PaneGridPlacement::rowLengths(arrangement_->visibleViewControllers());
  const PaneGridPlacement::GridSlot slot = PaneGridPlacement::slotForNewPane(lengths, position);
  // For a new row only slot.row counts; otherwise column becomes x and row becomes y.
  if (slot.newRow)
    arrangement_->insertViewControllerAsRowBeforeRow(manager, slot.row);
  else
    arrangement_->insertViewController(manager, Point{static_cast<double>(slot.column), static_cast<double>(slot.row)});
}

void DataCollectionProxy::removeAllViewsForDataObject(const ManagedObject& object, bool forwardToDataCollection) {
  // Passing false keeps the collection's arrangement from forwarding the removal again.
  if (forwardToDataCollection)
    if (PaneArrangement* collectionPanes = PaneArrangement::of(realObject())) collectionPanes->removeAllViewsForDataObject(object, false);
  if (DataCollectionGraphicsViewController* grid = graphicViewController())
    grid->removeAllViewsForDataObject(&object);
  else
    arrangement_->removeAllViewsForDataObject(object, false);
}

void DataCollectionProxy::removeChromatogramFromAllChromatogramGroups(Chromatogram* chromatogram) {
  if (PaneArrangement* collectionPanes = PaneArrangement::of(realObject()))
    collectionPanes->removeChromatogramFromAllChromatogramGroups(chromatogram);
  // Runs even without a collection, since the proxy's panes are its own.
  arrangement_->removeChromatogramFromAllChromatogramGroups(chromatogram);
}

}  // namespace tessivane
