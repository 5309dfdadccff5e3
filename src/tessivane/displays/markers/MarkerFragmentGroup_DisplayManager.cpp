/*
 * Keeps the sorted rows of fragment ions behind a table and carries edits through to the stored
 * group. Adding and removing change the group first, then the count its marker group holds, and
 * then read the rows again and renew the title. A cell edit sets the m/z on the fragment itself
 * and sorts anew. The rows share their fragment objects with the group, so fragments are
 * recognised by pointer when the selection is carried over. Archiving stores the shown object's
 * URI, and decoding looks the object up again.
 */
#include "tessivane/displays/markers/MarkerFragmentGroup_DisplayManager.h"

#include <algorithm>
#include <cmath>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/Uuid.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_Display.h"
#include "tessivane/displays/markers/rules/MarkerGroupPaneRules.h"

namespace tessivane {
namespace {

// Compares instead of subtracting, since a difference cut to int would make 500.1 and 500.3 equal.
// Two new fragments, both at 0.0, give 0.
int compareMz(const std::shared_ptr<MarkerFragment>& a, const std::shared_ptr<MarkerFragment>& b) {
  const double x = a->mzValue();
  const double y = b->mzValue();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

MarkerFragmentGroup_DisplayManager::MarkerFragmentGroup_DisplayManager(MarkerFragmentGroup* group)
    : MarkerFragmentGroup_DisplayManager(group, std::string(viewNib)) {}

MarkerFragmentGroup_DisplayManager::MarkerFragmentGroup_DisplayManager(ManagedObject* shown, std::string nib)
    : DisplayPane_DisplayManager(std::move(nib)) {
  setRepresentedObject(RepresentedObject{.storedObject = shown});
  // Set before any content arrives, so that the rows are in m/z order from the first reading on.
  fragments_.setSortDescriptors({FragmentRows::SortDescriptor{.key = "mzValue", .ascending = true, .compare = compareMz}});
}

// fragments_ is destroyed before the base part of this object, while the pane's model holds a
// reference to it.
MarkerFragmentGroup_DisplayManager::~MarkerFragmentGroup_DisplayManager() {
  // The rows go before the base lets go of the pane, whose table shows them.
  if (auto* pane = dynamic_cast<MarkerFragmentGroup_Display*>(viewIfLoaded())) pane->detachTable();
}

DisplayPane* MarkerFragmentGroup_DisplayManager::makeView() {
  auto* pane = new MarkerFragmentGroup_Display(environment().mainThreadQueue());
  setView(pane);
  pane->awakeFromNib(*this);
  // Read after awakeFromNib has connected the model, so the table follows as the rows are filled
  // in.
  readFragmentRows();
  // Cleared last, so that setting up the pane does not count as a change.
  setHasChanges(false);
  return pane;
}

MarkerFragmentGroup* MarkerFragmentGroup_DisplayManager::markerFragmentGroup() const {
  return representedObject().storedObject.as<MarkerFragmentGroup>();
}

bool MarkerFragmentGroup_DisplayManager::showsObject(const ManagedObject& object) const {
  return dynamic_cast<const MarkerFragmentGroup*>(&object) != nullptr;
}

// ---- Rows

void MarkerFragmentGroup_DisplayManager::readFragmentRows() {
  // The selection is remembered as fragments because row numbers shift: with 100, 200 and 300
  // shown and row 1 selected, a new fragment at 0.0 moves 200 to row 2, and row 2 is selected
  // afterwards.
  std::vector<std::shared_ptr<MarkerFragment>> selected;
  for (std::size_t row : fragments_.selectionIndexes())
    if (row < fragments_.count()) selected.push_back(fragments_.objectAtArrangedIndex(row));
  std::vector<std::shared_ptr<MarkerFragment>> shown;
  // Without a shown group the list stays empty, which clears the table.
  if (const MarkerFragmentGroup* group = shownFragmentGroup())
    shown.assign(group->fragmentList().begin(), group->fragmentList().end());
  fragments_.setContent(std::move(shown));
  std::set<std::size_t> rows;
  // A selected fragment that has left the group is not found again and drops out of the selection.
  for (std::size_t row = 0; row < fragments_.count(); ++row)
    if (std::find(selected.begin(), selected.end(), fragments_.objectAtArrangedIndex(row)) != selected.end()) rows.insert(row);
  fragments_.setSelectionIndexes(std::move(rows));
}

void MarkerFragmentGroup_DisplayManager::selectFragment(const std::shared_ptr<MarkerFragment>& fragment) {
  // Matched by pointer, since several fragments can have the same m/z. The selection is replaced
  // by this one row, or left alone when the fragment is not among the rows.
  for (std::size_t row = 0; row < fragments_.count(); ++row)
    if (fragments_.objectAtArrangedIndex(row) == fragment) {
      fragments_.setSelectionIndexes({row});
      return;
    }
}

std::vector<ColumnDescriptor> MarkerFragmentGroup_DisplayManager::fragmentColumns() {
  ColumnDescriptor mz{.identifier = std::string(fragmentMZColumn), .title = QStringLiteral("Fragment m/z")};
  // The column's functions capture this manager, so the descriptors must not be used after it is
  // gone.
  mz.value = [this](std::size_t row) {
    if (row >= fragments_.count()) return QString();
    return QString::number(fragments_.objectAtArrangedIndex(row)->mzValue(), 'f', 4);
  };
  // The number here is not rounded, unlike the text with its four decimals: 445.12003 reads as
  // 445.1200 but is handed on in full.
  mz.objectValue = [this](std::size_t row) -> CellValue {
    if (row >= fragments_.count()) return CellValue::nil();
    return CellValue::ofNumber(fragments_.objectAtArrangedIndex(row)->mzValue());
  };
  // A text that is no number leaves the m/z as it was.
  mz.setValue = [this](std::size_t row, const QString& text) {
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    if (row >= fragments_.count() || !isNumber || !std::isfinite(value)) return;
    fragments_.objectAtArrangedIndex(row)->setMzValue(value);
    // The new m/z may belong elsewhere in the order, so the edited row can move.
    fragments_.rearrangeObjects();
  };
  // The same key as the sort descriptor set in the constructor.
  mz.sortKey = "mzValue";
  return {std::move(mz)};
}

// ---- Editing

void MarkerFragmentGroup_DisplayManager::addFragmentIon() {
  // This asks for the represented group, whereas removal works on shownFragmentGroup(). A pane
  // whose represented object is no fragment group adds nothing.
  MarkerFragmentGroup* group = markerFragmentGroup();
  if (group == nullptr) return;
  auto fragment = std::make_shared<MarkerFragment>(0.0, group->managedObjectContext(), Uuid::random(), group->objectID());
  // The marker group's count is read before the fragment joins: a count of 0 is counted afresh
  // when read.
  MolecularMarker* marker = group->molecularMarker();
  MolecularMarkerGroup* markers = marker != nullptr ? marker->molecularMarkerGroup() : nullptr;
  const std::int64_t counted = markers != nullptr ? markers->numberOfMarkerFragments().value_or(0) : 0;
  group->addMarkerFragment(fragment);
  // From a stored count of 7 this makes 8. For an empty group, a count read after the joining
  // would already be 1, and this would make it 2.
  if (markers != nullptr) markers->setNumberOfMarkerFragments(counted + 1);
  readFragmentRows();
  // The reading has kept the earlier selection, so the new fragment is selected afterwards and
  // takes its place.
  selectFragment(fragment);
  showTitle();
}

void MarkerFragmentGroup_DisplayManager::removeArrangedMarkerFragmentsAtIndexes(const std::set<std::size_t>& indexes) {
  MarkerFragmentGroup* group = shownFragmentGroup();
  if (group == nullptr) return;
  // The fragments are collected before anything is removed, because the indexes hold only for the
  // rows as they stand now.
  MarkerFragmentSet removed;
  for (std::size_t row : indexes)
    if (row < fragments_.count()) removed.push_back(fragments_.objectAtArrangedIndex(row));
  // Indexes that are all past the end stop here, without a recount or a new title.
  if (removed.empty()) return;
  group->removeMarkerFragments(removed);
  // The marker group counts its fragments: adding raises the count, so removing recounts it.
  if (MolecularMarker* marker = group->molecularMarker())
    if (MolecularMarkerGroup* markers = marker->molecularMarkerGroup()) markers->refreshMembersCount();
  readFragmentRows();
  showTitle();
}

void MarkerFragmentGroup_DisplayManager::mouseClickedInTable() {
  DisplayPane* pane = viewIfLoaded();
  PaneGridHost* host = parentViewController();
  if (pane != nullptr && host != nullptr && host->activeView() != pane) host->setActiveView(pane);
}

void MarkerFragmentGroup_DisplayManager::showTitle() { updateViewsTitleOfContent(); }

// ---- Descriptions, archive and pasteboard

std::string MarkerFragmentGroup_DisplayManager::titleOfContent() const {
  const MarkerFragmentGroup* group = markerFragmentGroup();
  if (group == nullptr) return {};
  // The number of fragments goes into the title, which is why adding and removing both call
  // showTitle().
  return MarkerGroupPaneRules::fragmentGroupTitle(group->kindOfObject(), group->numberOfFragments());
}

std::string MarkerFragmentGroup_DisplayManager::kindOfObject() const {
  // Asks for any stored object, not just a fragment group, so a subclass that represents another
  // kind gets its name and kind here too.
  const auto* shown = representedObject().storedObject.as<StoredObject>();
  return shown != nullptr ? shown->kindOfObject() : std::string();
}

std::string MarkerFragmentGroup_DisplayManager::objectName() const {
  const auto* shown = representedObject().storedObject.as<StoredObject>();
  return shown != nullptr ? shown->objectName() : std::string();
}

void MarkerFragmentGroup_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved group is named as it will be found later.
  if (const ManagedObject* shown = representedObject().storedObject.get())
    archiver.encodeUrl(groupURIKey, Url{uriOfObject(*shown)});
}

Expected<void> MarkerFragmentGroup_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  // Only a failure of the base's part is passed on as an error; a group that cannot be found is
  // marked on the pane and decoding still succeeds.
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  // Without a URI the pane shows nothing; a URI that names nothing (a deleted group, another
  // store) leaves the pane not restored.
  ManagedObject* shown = nullptr;
  if (unarchiver.containsValueForKey(groupURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(groupURIKey);
    if (uri) shown = environment().objectOfURI(uri->absoluteString);
    // An object of the wrong kind is treated like one that does not exist. showsObject is virtual,
    // so a subclass decides which kinds it accepts.
    if (shown != nullptr && !showsObject(*shown)) shown = nullptr;
    if (shown == nullptr) {
      logWarning(displaysLogCategory, "A marker pane names no group of this store; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  // Also done with nullptr, so an object shown before does not stay. The rows are not read here;
  // makeView does that when the pane is made.
  setRepresentedObject(RepresentedObject{.storedObject = shown});
  setHasChanges(false);
  return {};
}

Data MarkerFragmentGroup_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  // The same state as in the pane archive, the base's part included.
  encodeState(archiver);
  return archiver.encodedData();
}

Data MarkerFragmentGroup_DisplayManager::pasteboardPropertyListForType(std::string_view type) const {
  // linkageType() is virtual, so a subclass with a drag type of its own answers for that type and
  // not for this class's.
  return type == linkageType() ? pasteboardData() : Data();
}

}  // namespace tessivane
