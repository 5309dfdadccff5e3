/*
 * Keeps the panes of one data collection as rows of visible managers plus a hidden list, both held
 * in panes_, and links them to the grid host, the observers and the collection's archives. Edits
 * change panes_ first and then announce the list that changed. The whole-list setters and the
 * removal of an object's panes also archive at once, while inserting, hiding and removing single
 * managers leave that to collectionWillSave or to a change of the visible views data. A proxy runs
 * through the same code with lists of its own, but neither restores nor archives them. Raw manager
 * pointers from callers are turned into owning ones by owned().
 */
#include "tessivane/displays/framework/PaneArrangement.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/DataCollection.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane {

// environment_ is initialised before registry_ because the class declares it first. The registry
// is read from the member, since the parameter has been moved from by then.
PaneArrangement::PaneArrangement(DataCollection* collection, PaneEnvironment environment, Role role)
    : collection_(collection), role_(role), environment_(std::move(environment)), registry_(environment_.kinds()) {
  if (collection == nullptr) return;
  // Entered before the restore, so that of() already finds this arrangement for code that runs
  // while the managers are rebuilt.
  PaneArrangementStore::enter(collection->objectID(), *this, role_ == Role::proxy);
  if (role_ == Role::proxy) return;
  restoreFromCollection();
  // Subscribed after the restore, so that writes made while restoring do not come back as
  // requests. The archiving_ flag does the same for archiveIntoCollection's own writes, which
  // touch the observed key and would otherwise start another archive.
  archiveRequest_ = collection->observe(std::string(DisplayPane_DisplayManager::visibleViewsDataKey), [this](const Change& change) {
    if (!change.isPrior && !archiving_) archiveIntoCollection();
  });
}

PaneArrangement::~PaneArrangement() {
  // Cancelled first: the closure captures this and must not run while the arrangement is being
  // taken apart.
  archiveRequest_.cancel();
  forget();
  // The undo closures hold managers; they go before the managers' parent does.
  undoManager_.removeAllActions();
  // Other holders of the shared pointers can outlive the arrangement, so no manager is left with a
  // parent from it.
  for (const Manager& manager : allViewControllers()) manager->setParentViewController(nullptr);
}

DataCollection* PaneArrangement::collection() const { return collection_.as<DataCollection>(); }

void PaneArrangement::forget() {
  // Goes by the handle's ID and not by collection(), which is null once the context no longer
  // holds the collection. The side table holds raw pointers, so the entry has to go even then.
  if (const std::optional<ManagedObjectID>& id = collection_.objectID())
    PaneArrangementStore::leave(*id, *this, role_ == Role::proxy);
}

PaneArrangement* PaneArrangement::of(const DataCollection* collection) {
  return collection != nullptr ? PaneArrangementStore::arrangementOf(collection->objectID()) : nullptr;
}

std::vector<PaneArrangement*> PaneArrangement::proxiesOf(const DataCollection& collection) {
  return PaneArrangementStore::proxiesOf(collection.objectID());
}

void PaneArrangement::archiveIntoCollection() {
  DataCollection* collection = this->collection();
  if (collection == nullptr || role_ == Role::proxy) return;
  archiving_ = true;
  collection->setVisibleViewsData(store_.visibleViewControllerData(panes_.rows()));
  collection->setHiddenViewsData(store_.hiddenViewsData(panes_.hidden()));
  archiving_ = false;
}

void PaneArrangement::collectionWillSave() {
  // An open window shows the arrangement's own lists: they are archived as they stand.
  archiveIntoCollection();
}

void PaneArrangement::restoreFromCollection() {
  DataCollection* collection = this->collection();
  if (collection == nullptr || role_ == Role::proxy) return;
  // The history refers to managers of the lists about to be replaced, so it starts anew with them.
  emptyHiddenViewsStack();
  // Each store call below sets this to true before it reads, so the verdict on the hidden list has
  // to be used before the visible rows are read.
  bool complete = true;
  const std::optional<Data> hiddenData = collection->hiddenViewsData();
  // A missing archive is read as an empty one: it gives no managers and counts as complete.
  Row hidden = store_.hiddenViewControllers(hiddenData.value_or(Data{}), complete);
  if (complete) {
    panes_.setHidden(std::move(hidden));
    for (const Manager& manager : panes_.hidden()) adopt(manager);
  } else {
    setHiddenViewControllers(std::move(hidden));
  }

  const std::optional<Data> visibleData = collection->visibleViewsData();
  std::vector<Row> rows = store_.visibleViewControllers(visibleData.value_or(Data{}), *collection, complete);
  // Rows read without loss match their archive, so they go in without a notification or a write.
  // Reduced or rebuilt rows take the setter, which announces and archives them.
  if (complete) {
    panes_.setRows(std::move(rows));
    for (const Row& row : panes_.rows())
      for (const Manager& manager : row) adopt(manager);
  } else {
    setVisibleViewControllers(std::move(rows));
  }
  // Links come last, when both lists are filled and adopt has given each manager its parent and
  // collection.
  for (const Manager& manager : allViewControllers()) manager->restoreLinks(nullptr);
}


// A null host takes the parent away from the managers. Those added later get the current host
// through adopt.
void PaneArrangement::setGraphicViewController(PaneGridHost* host) {
  host_ = host;
  for (const Manager& manager : allViewControllers()) manager->setParentViewController(host);
}

// Compares addresses only and never reads through the argument, so null or a pointer to a manager
// of another arrangement simply finds nothing. The search covers visible and hidden managers.
PaneArrangement::Manager PaneArrangement::owned(const DisplayPane_DisplayManager* manager) const {
  for (const Manager& candidate : allViewControllers())
    if (candidate.get() == manager) return candidate;
  return nullptr;
}

void PaneArrangement::adopt(const Manager& manager) {
  manager->setParentViewController(host_);
  // When the context no longer holds the collection, the manager keeps whatever collection it had.
  if (DataCollection* collection = this->collection()) manager->setDataCollection(collection);
}

void PaneArrangement::setVisibleViewControllers(std::vector<Row> rows) {
  panes_.setRows(std::move(rows));
  for (const Row& row : panes_.rows())
    for (const Manager& manager : row) adopt(manager);
  changeVisible();
  archiveIntoCollection();
}

void PaneArrangement::setHiddenViewControllers(Row hidden) {
  panes_.setHidden(std::move(hidden));
  for (const Manager& manager : panes_.hidden()) adopt(manager);
  changeHidden();
  archiveIntoCollection();
}

// Both lists are in place before the first notification. An observer of the visible rows therefore
// never finds a moving pane in both lists or in neither.
void PaneArrangement::setVisibleAndHiddenViewControllers(std::vector<Row> rows, Row hidden) {
  panes_.setRows(std::move(rows));
  panes_.setHidden(std::move(hidden));
  for (const Manager& manager : allViewControllers()) adopt(manager);
  changeVisible();
  changeHidden();
  archiveIntoCollection();
}

std::string PaneArrangement::describeVisibleViewControllers(const std::vector<Row>& rows) {
  std::size_t views = 0;
  for (const Row& row : rows) views += row.size();
  return fmt::format("{} rows, {} views", rows.size(), views);
}

// ---- Adding

std::optional<Point> PaneArrangement::positionOf(const Value::Dictionary& context) {
  auto found = context.find("position");
  if (found == context.end()) return std::nullopt;
  const Value::Array* point = found->second.arrayValue();
  // A malformed position becomes NaNs instead of nullopt, so that place can tell a bad request
  // from no request. The array [2, 1] means column 2, row 1, while [2] gives NaNs.
  if (point == nullptr || point->size() != 2) return Point{std::nan(""), std::nan("")};
  auto x = (*point)[0].doubleValue();
  auto y = (*point)[1].doubleValue();
  if (!x || !y) return Point{std::nan(""), std::nan("")};
  return Point{*x, *y};
}

PaneArrangement::Manager PaneArrangement::addViewControllerForDataObject(const RepresentedObject& dataObject,
                                                                       const Value::Dictionary& context) {
  Manager manager = newViewControllerForDataObject(dataObject, context);
  if (manager != nullptr) insertViewController(manager, positionOf(context));
  return manager;
}

PaneArrangement::Manager PaneArrangement::newViewControllerForDataObject(const RepresentedObject& dataObject,
                                                                        const Value::Dictionary& context) {
  MadePane made = registry_.makePane(environment_, dataObject, context);
  if (made.manager == nullptr) return nullptr;
  // A kind without a factory table row has no relationships to join.
  if (made.row != nullptr) joinRelationships(*made.row, dataObject, made.manager);
  adopt(made.manager);
  return made.manager;
}

// Enters the shown object, and the object the manager made to represent it, into the collection's
// sets named by the factory row. A proxy leaves the collection as it is.
void PaneArrangement::joinRelationships(const PaneFactoryRow& row, const RepresentedObject& dataObject, const Manager& manager) {
  DataCollection* collection = this->collection();
  if (collection == nullptr || role_ == Role::proxy) return;
  const auto join = [collection](const std::string& key, ManagedObject* object) {
    if (key.empty() || object == nullptr) return;
    Expected<RelationshipSet> members = collection->mutableSetValueForKey(key);
    // Failing to get the set and failing to insert end in the same Expected, so one warning covers
    // both. The pane is made all the same.
    Expected<void> added = members ? members->insert(object) : Expected<void>(unexpected(members.error()));
    if (!added)
      logWarning(displaysLogCategory, fmt::format("The collection does not take the object of its new pane into \"{}\": {}", key,
                                                  added.error().message()));
  };
  join(row.objectJoins, dataObject.storedObject.get());
  // A display that shows the object itself has no view or map of its own to join.
  ManagedObject* represented = manager->representedObject().storedObject.get();
  // A spectrum shown through a spectrum view, for example, joins twice: the spectrum under
  // objectJoins, the view under representedObjectJoins.
  if (represented != dataObject.storedObject.get()) join(row.representedObjectJoins, represented);
}

void PaneArrangement::place(const Manager& manager, std::optional<Point> position) {
  // Without a position the pane joins the last row until that holds columnsOfAFullRow panes: after
  // three it becomes the fourth, after four it starts a new row.
  if (panes_.place(manager, position, columnsOfAFullRow) == Placement::positionUnusable)
    logWarning(displaysLogCategory, fmt::format("A pane asked for at ({}, {}) goes into a new last row: the position names no place",
                                                position->x, position->y));
}

void PaneArrangement::insertViewController(const Manager& manager, std::optional<Point> position) {
  if (manager == nullptr) return;
  adopt(manager);
  place(manager, position);
  changeVisible();
}

// The inverse of viewControllerLocation: x of -1 marks a place in the hidden list with y as its
// index, the not-found point means no known place, and the rest are column and row.
void PaneArrangement::insertViewControllerAtLocation(const Manager& manager, Point location) {
  if (location.x == -1.0) {
    adopt(manager);
    Row hidden = panes_.hidden();
    const double wanted = std::isfinite(location.y) ? std::max(0.0, location.y) : 0.0;
    // The cap at 1e15 keeps the double within the range of size_t, since converting a larger one
    // is undefined. With three hidden managers, y of 7 gives index 3 and appends; y of -2 or NaN
    // gives 0.
    const auto index = std::min(hidden.size(), static_cast<std::size_t>(std::min(wanted, 1e15)));
    hidden.insert(hidden.begin() + static_cast<std::ptrdiff_t>(index), manager);
    panes_.setHidden(std::move(hidden));
    changeHidden();
    return;
  }
  // Tested before the row range: the not-found point lies outside that range and would end up as a
  // new last row instead of joining the last one.
  if (PaneGeometry::isNotFound(location)) {
    insertViewController(manager, std::nullopt);
    return;
  }
  if (location.y >= 0.0 && location.y < static_cast<double>(panes_.rows().size())) {
    insertViewController(manager, location);
    return;
  }
  // Its row had gone with it: a row of its own again.
  const double wanted = std::isfinite(location.y) ? std::max(0.0, location.y) : 0.0;
  // The column is dropped here. With two rows left, location (1, 5) asks for row 5, which the
  // callee clamps to 2, so the pane becomes the new last row.
  insertViewControllerAsRowBeforeRow(manager, static_cast<std::size_t>(std::min(wanted, 1e15)));
}

void PaneArrangement::insertViewControllerAsRowBeforeRow(const Manager& manager, std::size_t row) {
  adopt(manager);
  std::vector<Row> rows = panes_.rows();
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(row, rows.size())), Row{manager});
  panes_.setRows(std::move(rows));
  changeVisible();
}

// ---- Removing

void PaneArrangement::removeViewController(const DisplayPane_DisplayManager& manager) {
  Manager keep = owned(&manager);  // alive until the observers have heard of it
  // A second removal, or a manager of another arrangement, ends here without a notification.
  if (keep == nullptr) return;
  const auto removal = panes_.remove(keep);
  keep->setParentViewController(nullptr);
  if (removal.fromRows) changeVisible();
  if (removal.fromHidden) changeHidden();
}

std::vector<ManagedObject*> PaneArrangement::dataObjectsForViewController(const DisplayPane_DisplayManager* manager) {
  return manager != nullptr ? manager->dataObjects() : std::vector<ManagedObject*>{};
}

namespace {

// Goes by dataObjects(), the objects whose deletion takes the pane away, and not just by the
// represented object.
bool shows(const DisplayPane_DisplayManager& manager, const ManagedObject& object) {
  const std::vector<ManagedObject*> objects = manager.dataObjects();
  return std::find(objects.begin(), objects.end(), &object) != objects.end();
}

}  // namespace

// Expects managers already taken out of panes_. Undo actions aimed at a manager are dropped after
// its deletion, so that any registered by the deletion go too.
void PaneArrangement::removeAndDelete(const Row& managers) {
  for (const Manager& manager : managers) {
    manager->setParentViewController(nullptr);
    manager->deleteWithUndo(nullptr);
    undoManager_.removeAllActionsWithTarget(manager.get());
  }
}

void PaneArrangement::removeAllViewsForDataObject(const ManagedObject& object, bool forwardToProxies) {
  // removeIf returns the panes of both lists in one row, so the counts taken before tell which
  // list changed and needs announcing.
  const std::size_t hiddenBefore = panes_.hidden().size();
  const std::size_t visibleBefore = panes_.visibleCount();
  // This row keeps the managers alive while observers react; they are deleted only after that.
  const Row removed = panes_.removeIf([&object](const Manager& manager) { return shows(*manager, object); });
  if (!removed.empty()) {
    if (panes_.visibleCount() != visibleBefore) changeVisible();
    if (panes_.hidden().size() != hiddenBefore) changeHidden();
    removeAndDelete(removed);
    if (role_ == Role::collection) archiveIntoCollection();
  }
  // Proxies are asked even when nothing was removed here, because their lists are their own. They
  // are called with false, so the removal goes no further.
  if (!forwardToProxies || role_ == Role::proxy) return;
  if (DataCollection* collection = this->collection())
    for (PaneArrangement* proxy : proxiesOf(*collection)) proxy->removeAllViewsForDataObject(object, false);
}

void PaneArrangement::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  if (objects.empty()) return;
  for (ManagedObject* object : objects)
    if (object != nullptr) removeAllViewsForDataObject(*object, true);
  // Runs after the removals, so only the managers that stay are told.
  for (const Manager& manager : allViewControllers()) manager->dataLibraryObjectsWillBeDeleted(objects);
  DataCollection* collection = this->collection();
  if (collection == nullptr || role_ == Role::proxy) return;
  // The deleted objects may belong to other collections, so membership is checked before each is
  // let go.
  for (ManagedObject* object : objects)
    if (object != nullptr && collection->isMemberOfDataCollection(object)) collection->removeObjectFromDataCollection(object);
}

void PaneArrangement::removeChromatogramFromAllChromatogramGroups(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  for (const Manager& manager : allViewControllers()) {
    auto* group = manager->representedObject().storedObject.as<ChromatogramGroup>();
    if (group == nullptr) continue;
    RelationshipSet members = group->mutableChromatograms();
    // Groups without the chromatogram are passed over, so only groups that hold it are changed.
    if (!members.contains(chromatogram)) continue;
    if (Expected<void> removed = members.erase(chromatogram); !removed)
      logWarning(displaysLogCategory, "A chromatogram stays in a group of a pane: " + removed.error().message());
  }
}

// Asks for views already loaded and so does not make one load. A view is listed once, even if
// several managers answer it.
std::vector<DisplayPane*> PaneArrangement::viewsForDataObject(const ManagedObject& object) const {
  std::vector<DisplayPane*> views;
  const auto collect = [&views, &object](const PaneArrangement& arrangement) {
    for (const Manager& manager : arrangement.allViewControllers())
      if (DisplayPane* view = manager->viewIfLoaded(); view != nullptr && shows(*manager, object) &&
                                                        std::find(views.begin(), views.end(), view) == views.end())
        views.push_back(view);
  };
  collect(*this);
  if (DataCollection* collection = this->collection(); collection != nullptr && role_ == Role::collection)
    for (const PaneArrangement* proxy : proxiesOf(*collection)) collect(*proxy);
  return views;
}

// ---- Hiding and focus

bool PaneArrangement::hideViewController(const DisplayPane_DisplayManager& manager) {
  // A hidden manager answers x of -1 and an unknown one the not-found point. Both are refused, so
  // owned() below finds the manager.
  const Point location = viewControllerLocation(&manager);
  if (location.x < 0.0 || PaneGeometry::isNotFound(location)) return false;
  panes_.hide(owned(&manager));
  changeVisible();
  changeHidden();
  return true;
}

void PaneArrangement::addToHiddenViewsStack(const Row& hidden) {
  // Weak pointers keep the history from holding removed managers alive.
  std::vector<std::weak_ptr<DisplayPane_DisplayManager>> entry(hidden.begin(), hidden.end());
  hiddenViewsStack_.add(std::move(entry));
}

// Skips managers that have expired or left this arrangement since: lock() then gives null or a
// pointer owned() does not find. An entry of three managers, one removed meanwhile, gives back
// two.
PaneArrangement::Row PaneArrangement::takeFromHiddenViewsStack() {
  Row kept;
  if (auto entry = hiddenViewsStack_.take())
    for (const auto& weak : *entry)
      if (Manager manager = owned(weak.lock().get()); manager != nullptr) kept.push_back(manager);
  return kept;
}

// ---- Locations

Point PaneArrangement::viewControllerLocation(const DisplayPane_DisplayManager* manager) const {
  const Point notFound{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
  if (manager == nullptr) return notFound;
  Manager found = owned(manager);
  return found != nullptr ? panes_.location(found) : notFound;
}

PaneArrangement::Manager PaneArrangement::viewControllerAtLocation(Point location) const {
  return panes_.at(location).value_or(nullptr);
}

// Answers what to hand to the factory to get the same kind of pane again; context, when given,
// receives the matching options.
RepresentedObject PaneArrangement::dataObjectForViewController(const DisplayPane_DisplayManager* manager, Value::Dictionary* context) const {
  if (manager == nullptr) return {};
  const std::string& nib = manager->nibName();
  const auto& rows = PaneFactoryTable::collectionRows();
  const bool nibOfTheTable = std::any_of(rows.begin(), rows.end(), [&nib](const PaneFactoryRow& row) { return !nib.empty() && row.nib == nib; });
  if (!nibOfTheTable) {
    // A kind outside the collection's table (or with a row of its own) is made again by its view
    // type, its nib.
    if (context != nullptr && !nib.empty()) (*context)[std::string(PaneKindRegistry::viewTypeKey)] = Value(nib);
    return manager->representedObject();
  }
  // Here the caller's context is replaced as a whole, whereas the branch above only adds the view
  // type to it.
  if (context != nullptr)
    if (auto recreation = PaneFactoryTable::recreationContext(nib, {}, {}, {})) {
      Value::Dictionary made;
      for (const auto& [key, value] : *recreation) made.emplace(key, Value(value));
      *context = std::move(made);
    }
  // For nibs that show a spectrum or chromatogram through a view or map, the inner object is
  // returned instead of its wrapper. If the cast fails, the represented object goes back as it is.
  const RepresentedObject& represented = manager->representedObject();
  if (PaneFactoryTable::showsSpectrumOfView(nib))
    if (auto* view = represented.storedObject.as<SpectrumView>()) return RepresentedObject{.storedObject = view->spectrum()};
  if (PaneFactoryTable::showsChromatogramOfMap(nib))
    if (auto* map = represented.storedObject.as<ChromatogramMap>()) return RepresentedObject{.storedObject = map->chromatogram()};
  return represented;
}

// Both notices go out after panes_ has changed, so an observer reading the list at the will-change
// notice already sees the new rows.
void PaneArrangement::changeVisible() {
  willChangeValueForKey(visibleViewControllersKey);
  didChangeValueForKey(visibleViewControllersKey);
}

void PaneArrangement::changeHidden() {
  willChangeValueForKey(hiddenViewControllersKey);
  didChangeValueForKey(hiddenViewControllersKey);
}

}  // namespace tessivane
