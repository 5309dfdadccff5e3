#include "tessivane/displays/framework/PaneArrangement.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/DataCollection.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane {

namespace {

std::map<ManagedObjectID, PaneArrangement*>& arrangementsByCollection() {
  static std::map<ManagedObjectID, PaneArrangement*> arrangements;
  return arrangements;
}

bool isIndex(double value, std::size_t size) {
  return value >= 0.0 && value < static_cast<double>(size) && value == std::floor(value);
}

}  // namespace

PaneArrangement::PaneArrangement(DataCollection* collection, Role role, PaneKindRegistry* registry)
    : collection_(collection), role_(role), registry_(registry != nullptr ? *registry : PaneKindRegistry::shared()) {
  if (collection == nullptr || role_ == Role::proxy) return;
  arrangementsByCollection()[collection->objectID()] = this;
  restoreFromCollection();
  archiveRequest_ = collection->observe(std::string(DisplayPane_DisplayManager::visibleViewsDataKey), [this](const Change& change) {
    if (!change.isPrior && !archiving_) archiveIntoCollection();
  });
}

PaneArrangement::~PaneArrangement() {
  archiveRequest_.cancel();
  if (collection_.objectID() && role_ == Role::collection) {
    auto found = arrangementsByCollection().find(*collection_.objectID());
    if (found != arrangementsByCollection().end() && found->second == this) arrangementsByCollection().erase(found);
  }
  // The undo closures hold managers; they go before the managers' parent does.
  undoManager_.removeAllActions();
  for (const Manager& manager : allViewControllers()) manager->setParentViewController(nullptr);
}

PaneArrangement* PaneArrangement::of(const DataCollection* collection) {
  if (collection == nullptr) return nullptr;
  auto found = arrangementsByCollection().find(collection->objectID());
  return found != arrangementsByCollection().end() ? found->second : nullptr;
}

DataCollection* PaneArrangement::collection() const { return collection_.as<DataCollection>(); }

void PaneArrangement::setGraphicViewController(PaneGridHost* host) {
  host_ = host;
  for (const Manager& manager : allViewControllers()) manager->setParentViewController(host);
}

PaneArrangement::Row PaneArrangement::allViewControllers() const {
  Row all;
  for (const Row& row : visible_) all.insert(all.end(), row.begin(), row.end());
  all.insert(all.end(), hidden_.begin(), hidden_.end());
  return all;
}

PaneArrangement::Manager PaneArrangement::owned(const DisplayPane_DisplayManager* manager) const {
  for (const Manager& candidate : allViewControllers())
    if (candidate.get() == manager) return candidate;
  return nullptr;
}

void PaneArrangement::adopt(const Manager& manager) {
  manager->setParentViewController(host_);
  if (DataCollection* collection = this->collection()) manager->setDataCollection(collection);
}

PaneArrangement::Manager PaneArrangement::addViewControllerForDataObject(const RepresentedObject& dataObject,
                                                                       const Value::Dictionary& context) {
  Manager manager = registry_.newViewControllerForDataObject(dataObject, context);
  if (manager == nullptr) return nullptr;
  std::optional<Point> position;
  if (auto found = context.find("position"); found != context.end())
    if (const Value::Array* point = found->second.arrayValue(); point != nullptr && point->size() == 2)
      if (auto x = (*point)[0].doubleValue(), y = (*point)[1].doubleValue(); x && y) position = Point{*x, *y};
  insertViewController(manager, position);
  return manager;
}

void PaneArrangement::insertViewController(const Manager& manager, std::optional<Point> position) {
  if (manager == nullptr) return;
  adopt(manager);
  if (position && isIndex(position->y, visible_.size()) && position->x >= 0.0 && std::isfinite(position->x)) {
    Row& row = visible_[static_cast<std::size_t>(position->y)];
    const auto column = std::min(row.size(), static_cast<std::size_t>(position->x));
    row.insert(row.begin() + static_cast<std::ptrdiff_t>(column), manager);
  } else if (position || visible_.empty() || visible_.back().size() >= columnsOfAFullRow) {
    visible_.push_back(Row{manager});
  } else {
    visible_.back().push_back(manager);
  }
  changeVisible();
}

void PaneArrangement::insertViewControllerAtLocation(const Manager& manager, Point location) {
  if (location.x == -1.0) {
    adopt(manager);
    const auto index = std::min(hidden_.size(), static_cast<std::size_t>(std::max(0.0, location.y)));
    hidden_.insert(hidden_.begin() + static_cast<std::ptrdiff_t>(index), manager);
    changeHidden();
    return;
  }
  if (PaneGeometry::isNotFound(location)) {
    insertViewController(manager, std::nullopt);
    return;
  }
  if (isIndex(location.y, visible_.size())) {
    insertViewController(manager, location);
    return;
  }
  // Its row had gone with it: a row of its own again.
  adopt(manager);
  const auto row = std::min(visible_.size(), static_cast<std::size_t>(std::max(0.0, location.y)));
  visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(row), Row{manager});
  changeVisible();
}

void PaneArrangement::insertViewControllerAsRowBeforeRow(const Manager& manager, std::size_t row) {
  adopt(manager);
  visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(std::min(row, visible_.size())), Row{manager});
  changeVisible();
}

void PaneArrangement::removeViewController(const DisplayPane_DisplayManager& manager) {
  Manager keep = owned(&manager);  // alive until the observers have heard of it
  if (keep == nullptr) return;
  bool wasVisible = false;
  for (auto row = visible_.begin(); row != visible_.end(); ++row) {
    auto found = std::find(row->begin(), row->end(), keep);
    if (found == row->end()) continue;
    row->erase(found);
    if (row->empty()) visible_.erase(row);
    wasVisible = true;
    break;
  }
  const bool wasHidden = std::erase(hidden_, keep) > 0;
  keep->setParentViewController(nullptr);
  if (wasVisible) changeVisible();
  if (wasHidden) changeHidden();
}

bool PaneArrangement::hideViewController(const DisplayPane_DisplayManager& manager) {
  const Point location = viewControllerLocation(&manager);
  if (location.x < 0.0 || PaneGeometry::isNotFound(location)) return false;
  Manager keep = owned(&manager);
  Row& row = visible_[static_cast<std::size_t>(location.y)];
  row.erase(row.begin() + static_cast<std::ptrdiff_t>(location.x));
  if (row.empty()) visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(location.y));
  hidden_.push_back(keep);
  changeVisible();
  changeHidden();
  return true;
}

bool PaneArrangement::unhideViewController(const DisplayPane_DisplayManager& manager) {
  Manager keep = owned(&manager);
  if (keep == nullptr || std::erase(hidden_, keep) == 0) return false;
  changeHidden();
  insertViewController(keep, std::nullopt);
  return true;
}

void PaneArrangement::focusOn(const DisplayPane_DisplayManager& manager, const std::vector<const DisplayPane_DisplayManager*>& kept) {
  hiddenByFocus_.clear();
  Row others;
  for (const Row& row : visible_)
    for (const Manager& candidate : row)
      if (candidate.get() != &manager && std::find(kept.begin(), kept.end(), candidate.get()) == kept.end()) others.push_back(candidate);
  for (const Manager& other : others) {
    hideViewController(*other);
    hiddenByFocus_.push_back(other);
  }
}

bool PaneArrangement::unfocus() {
  Row toShow;
  for (const auto& weak : hiddenByFocus_)
    if (Manager manager = weak.lock(); manager != nullptr && std::find(hidden_.begin(), hidden_.end(), manager) != hidden_.end())
      toShow.push_back(manager);
  if (hiddenByFocus_.empty()) toShow = hidden_;
  hiddenByFocus_.clear();
  for (const Manager& manager : toShow) unhideViewController(*manager);
  return !toShow.empty();
}

Point PaneArrangement::viewControllerLocation(const DisplayPane_DisplayManager* manager) const {
  const Point notFound{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
  if (manager == nullptr) return notFound;
  for (std::size_t row = 0; row < visible_.size(); ++row)
    for (std::size_t column = 0; column < visible_[row].size(); ++column)
      if (visible_[row][column].get() == manager) return Point{static_cast<double>(column), static_cast<double>(row)};
  for (std::size_t index = 0; index < hidden_.size(); ++index)
    if (hidden_[index].get() == manager) return Point{-1.0, static_cast<double>(index)};
  return notFound;
}

PaneArrangement::Manager PaneArrangement::viewControllerAtLocation(Point location) const {
  if (location.x == -1.0) return isIndex(location.y, hidden_.size()) ? hidden_[static_cast<std::size_t>(location.y)] : nullptr;
  if (!isIndex(location.y, visible_.size())) return nullptr;
  const Row& row = visible_[static_cast<std::size_t>(location.y)];
  return isIndex(location.x, row.size()) ? row[static_cast<std::size_t>(location.x)] : nullptr;
}

RepresentedObject PaneArrangement::dataObjectForViewController(const DisplayPane_DisplayManager* manager, Value::Dictionary* context) const {
  if (manager == nullptr) return {};
  if (context != nullptr && !manager->nibName().empty()) (*context)[std::string(PaneKindRegistry::viewTypeKey)] = Value(manager->nibName());
  return manager->representedObject();
}

// ---- Archives

Data PaneArrangement::encodedRows(const std::vector<Row>& rows) const {
  ArchiveValue::Array archivedRows;
  for (const Row& row : rows) {
    ArchiveValue::Array archivedRow;
    for (const Manager& manager : row) archivedRow.emplace_back(registry_.encode(*manager));
    archivedRows.emplace_back(std::move(archivedRow));
  }
  return KeyedArchiver::archivedData(ArchiveValue(std::move(archivedRows)));
}

std::vector<PaneArrangement::Row> PaneArrangement::decodedRows(std::span<const std::uint8_t> archive) const {
  std::vector<Row> rows;
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(archive, AllowedTypes{});
  if (!root || root->arrayValue() == nullptr) return rows;
  for (const ArchiveValue& archivedRow : *root->arrayValue()) {
    const ArchiveValue::Array* items = archivedRow.arrayValue();
    if (items == nullptr) continue;
    Row row;
    for (const ArchiveValue& item : *items)
      if (const Data* bytes = item.dataValue()) row.push_back(registry_.decode(*bytes));
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

void PaneArrangement::archiveIntoCollection() {
  DataCollection* collection = this->collection();
  if (collection == nullptr || role_ == Role::proxy) return;
  archiving_ = true;
  collection->setVisibleViewsData(encodedRows(visible_));
  collection->setHiddenViewsData(encodedRows(hidden_.empty() ? std::vector<Row>{} : std::vector<Row>{hidden_}));
  archiving_ = false;
}

void PaneArrangement::restoreFromCollection() {
  DataCollection* collection = this->collection();
  if (collection == nullptr || role_ == Role::proxy) return;
  if (std::optional<Data> visible = collection->visibleViewsData()) visible_ = decodedRows(*visible);
  if (std::optional<Data> hidden = collection->hiddenViewsData())
    for (Row& row : decodedRows(*hidden)) hidden_.insert(hidden_.end(), row.begin(), row.end());
  for (const Manager& manager : allViewControllers()) adopt(manager);
  for (const Manager& manager : allViewControllers()) manager->restoreLinks(nullptr);
}

void PaneArrangement::changeVisible() {
  willChangeValueForKey(visibleViewControllersKey);
  didChangeValueForKey(visibleViewControllersKey);
}

void PaneArrangement::changeHidden() {
  willChangeValueForKey(hiddenViewControllersKey);
  didChangeValueForKey(hiddenViewControllersKey);
}

}  // namespace tessivane
