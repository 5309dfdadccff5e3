/*
 * Finds the live arrangement and proxies of a collection by its object ID, and turns lists of
 * managers into archives and back. The two tables hold raw pointers and own nothing, so an
 * arrangement has to enter on construction and leave before it is gone. Reading drops managers
 * that could not be restored and reports through complete whether the caller should archive the
 * result again. When a stored layout yields no pane at all, the rows are rebuilt from the
 * collection's members.
 */
#include "tessivane/displays/framework/PaneArrangementStore.h"

#include <algorithm>
#include <map>

#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/Log.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/Sequence.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/ViewControllerArrayTransformer.h"

namespace tessivane {

namespace {

// The arrangement of each collection while it lives (its owners: the collection panes of the
// context, a window).
std::map<ManagedObjectID, PaneArrangement*>& arrangementsByCollection() {
  // Made on first use and shared by all stores. There is no lock, so it relies on being used from
  // the main thread only.
  static std::map<ManagedObjectID, PaneArrangement*> arrangements;
  return arrangements;
}

std::map<ManagedObjectID, std::vector<PaneArrangement*>>& proxiesByCollection() {
  static std::map<ManagedObjectID, std::vector<PaneArrangement*>> proxies;
  return proxies;
}

// The transformer registered by name, which reads with the application's registry: for the
// arrangements of that registry.
const ValueTransformer* namedTransformer(const PaneKindRegistry& registry) {
  // The registered transformer reads with the shared registry. An arrangement with another
  // registry gets null here and encodes with its own environment.
  if (&registry != &PaneKindRegistry::shared()) return nullptr;
  return ValueTransformerRegistry::shared().transformer(ViewControllerArrayTransformer::name);
}

}  // namespace

PaneArrangementStore::PaneArrangementStore(const PaneEnvironment& environment) : environment_(environment) {}

// A collection has one slot for its arrangement, where a later entry replaces the earlier, but any
// number of proxies.
void PaneArrangementStore::enter(const ManagedObjectID& collection, PaneArrangement& arrangement, bool proxy) {
  if (proxy)
    proxiesByCollection()[collection].push_back(&arrangement);
  else
    arrangementsByCollection()[collection] = &arrangement;
}

void PaneArrangementStore::leave(const ManagedObjectID& collection, const PaneArrangement& arrangement, bool proxy) {
  if (proxy) {
    auto found = proxiesByCollection().find(collection);
    if (found == proxiesByCollection().end()) return;
    // The last proxy to leave takes the collection's entry with it, so no empty lists pile up.
    std::erase(found->second, &arrangement);
    if (found->second.empty()) proxiesByCollection().erase(found);
    return;
  }
  auto found = arrangementsByCollection().find(collection);
  // The slot is cleared only if it still names this arrangement. If B has entered in place of A,
  // A's later departure must leave B findable.
  if (found != arrangementsByCollection().end() && found->second == &arrangement) arrangementsByCollection().erase(found);
}

PaneArrangement* PaneArrangementStore::arrangementOf(const ManagedObjectID& collection) {
  auto found = arrangementsByCollection().find(collection);
  return found != arrangementsByCollection().end() ? found->second : nullptr;
}

// Answers a copy, so the caller's loop is unaffected when proxies enter or leave the table.
std::vector<PaneArrangement*> PaneArrangementStore::proxiesOf(const ManagedObjectID& collection) {
  auto found = proxiesByCollection().find(collection);
  return found != proxiesByCollection().end() ? found->second : std::vector<PaneArrangement*>{};
}

// ---- Archives

Data PaneArrangementStore::encodedRows(const std::vector<Row>& rows) const {
  return ViewControllerArrayTransformer(environment_).encodedRows(rows);
}

std::vector<PaneArrangementStore::Row> PaneArrangementStore::decodedRows(std::span<const std::uint8_t> archive) const {
  return ViewControllerArrayTransformer(environment_).decodedRows(archive);
}

std::optional<Data> PaneArrangementStore::hiddenViewsData(const Row& hidden) const {
  if (hidden.empty()) return std::nullopt;
  return ViewControllerArrayTransformer(environment_).encodedList(hidden);
}

// An archive that cannot be decoded is logged and gives an empty list with complete still true, so
// the caller does not write at once. Only dropped managers set it to false.
PaneArrangementStore::Row PaneArrangementStore::hiddenViewControllers(std::span<const std::uint8_t> archive, bool& complete) const {
  complete = true;
  if (archive.empty()) return {};
  Expected<Row> decoded = ViewControllerArrayTransformer(environment_).decodedList(archive);
  if (!decoded) {
    logWarning(displaysLogCategory, "Error when unarchiving hidden view controllers. Reason: " + decoded.error().message());
    return {};
  }
  // Five stored managers of which two could not be restored leave three, and complete becomes
  // false.
  const std::size_t stored = decoded->size();
  std::erase_if(*decoded, [](const Manager& manager) { return manager->couldNotBeRestored(); });
  if (decoded->size() != stored) complete = false;
  return std::move(*decoded);
}

std::optional<Data> PaneArrangementStore::visibleViewControllerData(const std::vector<Row>& rows) const {
  // Rows that are all empty count as no layout, just like no rows. The nullopt reads back as an
  // empty archive, which visibleViewControllers does not rebuild.
  if (std::all_of(rows.begin(), rows.end(), [](const Row& row) { return row.empty(); })) return std::nullopt;
  // Through the named transformer, as the store knows it; this registry's own when none is named.
  if (const ValueTransformer* named = namedTransformer(environment_.kinds()))
    if (Expected<Data> data = named->transformedValue(std::any(rows))) return std::move(*data);
  // Also the way out when the named transformer returns an error.
  return encodedRows(rows);
}

namespace {

// Drops unrestorable managers first and emptied rows second. Rows [A, B] and [C] with C
// unrestorable become [A, B], and complete turns false; a row that was already empty goes without
// affecting it.
void checkRestoredRows(std::vector<PaneArrangementStore::Row>& rows, bool& complete) {
  for (PaneArrangementStore::Row& row : rows) {
    const std::size_t before = row.size();
    std::erase_if(row, [](const PaneArrangementStore::Manager& manager) { return manager->couldNotBeRestored(); });
    if (row.size() != before) complete = false;
  }
  std::erase_if(rows, [](const PaneArrangementStore::Row& row) { return row.empty(); });
}

}  // namespace

std::vector<PaneArrangementStore::Row> PaneArrangementStore::visibleViewControllers(std::span<const std::uint8_t> archive,
                                                                                   DataCollection& collection, bool& complete) const {
  complete = true;
  // No archive means no panes, not a lost layout: a collection whose panes were all closed stays
  // empty instead of being rebuilt.
  if (archive.empty()) return {};
  // Read here rather than through the named transformer, which cannot tell what it left out: a
  // layout that lost panes is archived again, so that it is not read in vain at every start.
  std::size_t lost = 0;
  std::vector<Row> rows = ViewControllerArrayTransformer(environment_).decodedRows(archive, &lost);
  // Losses show up in two places: panes the transformer left out itself, counted here, and
  // managers it returned but flagged as not restored, found by the check below.
  if (lost > 0) complete = false;
  checkRestoredRows(rows, complete);
  if (!rows.empty()) return rows;
  rows = recoveredViewControllerArray(collection);
  // Rebuilt rows differ from the archive, so the caller is made to write them. If nothing could be
  // rebuilt, complete keeps the verdict of the steps above.
  if (!rows.empty()) complete = false;
  return rows;
}

// ---- The rebuilt layout

namespace {

// Falls back to the entity name when the entity names no class of its own.
std::string exactClassOf(const ManagedObject& object) {
  const EntityDescription& entity = object.entity();
  return entity.managedObjectClassName().empty() ? entity.name() : entity.managedObjectClassName();
}

// An object without a context is only logged, and a refused deletion leaves it in the store with a
// warning.
void deleteFromContext(ManagedObject& object, std::string_view what) {
  logInfo(displaysLogCategory, std::string("The rebuilt panes leave out and delete ") + std::string(what));
  if (ManagedObjectContext* context = object.managedObjectContext())
    if (Expected<void> deleted = context->deleteObject(&object); !deleted)
      logWarning(displaysLogCategory, "It stays: " + deleted.error().message());
}

}  // namespace

// Collects one flat list of panes, in the order spectra, sequences, maps, groups, alignments, and
// cuts it into rows at the end. That order is the layout the user gets.
std::vector<PaneArrangementStore::Row> PaneArrangementStore::recoveredViewControllerArray(DataCollection& collection) const {
  Row panes;
  // A member for which the registry makes no manager is left out of the layout but stays in the
  // collection.
  const auto add = [this, &collection, &panes](std::string_view managerClass, std::string_view nib, ManagedObject* member) {
    if (Manager manager =
            environment_.kinds().recoveredPane(environment_, managerClass, nib, RepresentedObject{.storedObject = member})) {
      manager->setDataCollection(&collection);
      panes.push_back(std::move(manager));
    }
  };
  for (SpectrumView* view : collection.spectrumViews()) {
    SpectrumSingle* spectrum = view->spectrum();
    // A view without its spectrum has nothing to show, so it is deleted instead of being met again
    // at the next rebuild. Maps without a chromatogram are treated alike below.
    if (spectrum == nullptr) {
      deleteFromContext(*view, "a spectrum view without spectrum");
      continue;
    }
    // A spectrum class without a nib for recovery gets no pane, but its view is kept.
    if (std::optional<std::string_view> nib = PaneFactoryTable::recoveredSpectrumNib(exactClassOf(*spectrum)))
      add("Spectrum_DisplayManager", *nib, view);
  }
  for (Sequence* sequence : collection.sequences()) add("Sequence_DisplayManager", "SequenceView", sequence);
  for (ChromatogramMap* map : collection.chromatogramMaps()) {
    if (map->chromatogram() == nullptr) {
      deleteFromContext(*map, "a map without chromatogram");
      continue;
    }
    add("ChromatogramMap_DisplayManager", "ChromatogramMapView", map);
  }
  for (ChromatogramGroup* group : collection.chromatogramGroups()) add("ChromatogramGroup_DisplayManager", "ChromatogramGroupView", group);
  for (ChromatogramAlignment* alignment : collection.chromatogramAlignments())
    add("ChroGroupAlignment_DisplayManager", "MapAlignmentView", alignment);
  if (!panes.empty())
    logInfo(displaysLogCategory, "The panes of the collection are rebuilt from its members: " + std::to_string(panes.size()) + " panes");
  // Seven panes at three to a row become rows of three, three and one.
  return PaneRows<Manager>::packed(panes, PaneArrangement::columnsOfARecoveredRow);
}

}  // namespace tessivane
