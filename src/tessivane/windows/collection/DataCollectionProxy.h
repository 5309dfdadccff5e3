// DataCollectionProxy - what an extra viewer window or a pane's zoom window shows in place of a data
// collection: the collection in every respect but the arrangement of panes. The proxy keeps its own
// arrangement (rows, hidden list, focus history, 20-level undo manager, the window's grid), which is
// archived nowhere and goes with the proxy; everything else is the collection's, reached through
// realObject(). While it lives, its arrangement is among the collection's proxies, so that removals
// of an object's panes reach it.
//
// Without a grid, panes are placed in rows of four; a "position" places a pane there (past a row's
// end: appended; past the last row: a new last row), and a negative column or row follows the
// grid's rule (a new row before the row, or a new first row). Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/RepresentedObject.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class DataCollectionGraphicsViewController;
class ManagedObject;

class DataCollectionProxy {
public:
  using Manager = PaneArrangement::Manager;

  // A proxy of collection; nullptr stands for no collection (a run opened on its own), whose panes
  // belong to no collection. Its panes get environment.
  DataCollectionProxy(DataCollection* collection, PaneEnvironment environment);
  DataCollectionProxy(const DataCollectionProxy&) = delete;
  DataCollectionProxy& operator=(const DataCollectionProxy&) = delete;

  // The collection while its context holds it, else nullptr (deleted or reset).
  DataCollection* realObject() const { return arrangement_->collection(); }
  const std::optional<ManagedObjectID>& realObjectID() const { return realObjectID_; }
  // The proxy's own arrangement, which the window's grid shows.
  const std::shared_ptr<PaneArrangement>& arrangement() const { return arrangement_; }
  UndoManager& undoManager() const { return arrangement_->undoManager(); }

  // The grid of the proxy's window, or nullptr.
  DataCollectionGraphicsViewController* graphicViewController() const;

  // A proxy's arrangement is never stored: no archives, and writes of them are dropped.
  std::optional<Data> visibleViewsData() const { return std::nullopt; }
  std::optional<Data> hiddenViewsData() const { return std::nullopt; }

  // A display for dataObject, from the collection's display factory, in the proxy's grid when it
  // has one; nullptr when no kind of display shows it.
  Manager newViewControllerForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context);
  // The same, placed (by the grid when there is one, else as the class comment says).
  Manager addViewControllerForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context);
  // The panes of object go; with forwardToDataCollection, first from the collection's own
  // arrangement, which does not call back into its proxies.
  void removeAllViewsForDataObject(const ManagedObject& object, bool forwardToDataCollection);
  // The collection's panes first, then the proxy's chromatogram group panes, lose chromatogram from
  // their groups.
  void removeChromatogramFromAllChromatogramGroups(Chromatogram* chromatogram);

private:
  void placeWithoutGrid(const Manager& manager, std::optional<Point> position);

  std::optional<ManagedObjectID> realObjectID_;
  std::shared_ptr<PaneArrangement> arrangement_;
};

}  // namespace tessivane
