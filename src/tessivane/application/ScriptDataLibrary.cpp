// ScriptDataLibrary - the data library as scripts see it.
#include "tessivane/application/ScriptDataLibrary.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <ranges>

#include "foundations/Sorting.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/progress/ActivityCounter.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {
namespace {

constexpr std::string_view notDestinedForDeletion = "destinedForDeletion == FALSE";

// In field order: key, entity, whether sub-entities count, predicate, order by name, name
// property. Each key and each entity occurs once, so a search by either leads to a single list.
constexpr std::array<ScriptDataLibrary::ElementList, 9> lists{{
    {"sortedChromatograms", "Chromatogram", true, notDestinedForDeletion, false, "chromatogramName"},
    {"sortedIonSpectra", "SpectrumSingle", false, "", false, "descriptiveName"},
    {"sortedDataCollections", "DataCollection", false, "", true, "name"},
    {"sortedIonGroups", "IonGroup", false, "", false, "ionGroupName"},
    {"sortedProteinGroups", "ProteinGroup", false, "", false, "name"},
    {"sortedMarkerGroups", "MolecularMarkerGroup", false, "", false, "name"},
    {"sortedChromatogramGroups", "ChromatogramGroup", false, "", false, "chromatogramGroupName"},
    {"sortedDatabaseSearchResults", "DatabaseSearchResult", false, notDestinedForDeletion, false,
     "databaseSearchResultName"},
    {"sortedDatabaseSearchGroups", "DatabaseSearchJoin", false, notDestinedForDeletion, false, "name"},
}};

// Treats a value that cannot be read as marked, but one that is read and is not a boolean, such as
// null, as unmarked.
bool isDestinedForDeletion(ManagedObject& object) {
  Expected<PropertyValue> value = object.valueForKey("destinedForDeletion");
  if (!value) return true;  // a run that cannot be read is no element to hand to a script
  const bool* flag = std::get_if<bool>(&*value);
  return flag != nullptr && *flag;
}

std::chrono::nanoseconds wholeNanoseconds(double seconds) {
  // The comparison is written so that NaN fails it too. For the rest, 1.5 s gives 1'500'000'000
  // ns, and 1.9e-9 s is cut to 1 ns.
  if (!(seconds > 0.0)) return std::chrono::nanoseconds::zero();
  const double nanoseconds = std::trunc(seconds * 1e9);
  // As a double the maximum rounds up to 2^63, so the test needs >=: a value equal to it would
  // overflow the cast below. For example, 1e10 s is 1e19 ns and becomes the maximum.
  if (nanoseconds >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
    return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}

}  // namespace

std::span<const ScriptDataLibrary::ElementList> ScriptDataLibrary::elementLists() {
  return lists;
}

const ScriptDataLibrary::ElementList* ScriptDataLibrary::elementListForKey(std::string_view key) {
  // The result points into the constant table above, so callers may hold on to it.
  auto found = std::ranges::find(lists, key, &ElementList::key);
  return found == lists.end() ? nullptr : &*found;
}

const ScriptDataLibrary::ElementList* ScriptDataLibrary::elementListForEntity(std::string_view entityName) {
  auto found = std::ranges::find(lists, entityName, &ElementList::entityName);
  return found == lists.end() ? nullptr : &*found;
}

std::string ScriptDataLibrary::unknownListMessage(std::string_view key) {
  return fmt::format("The data library has no element list \"{}\"; its lists are {}.", key,
                     fmt::join(lists | std::views::transform(&ElementList::key), ", "));
}

std::string_view ScriptDataLibrary::dataLibraryAccessDescription() {
  return "The script based access to the data library of the application is :\n\n"
         "tell application ''Tessivane''\n"
         "   set theLibrary to data library 1\n"
         "end tell\n\n";
}

ScriptSpecifier ScriptDataLibrary::objectSpecifier() {
  return {std::string(delegateContainerKey), 0, std::nullopt, {}};
}

std::vector<ScriptSpecifier> ScriptDataLibrary::delegateContainer(const ScriptDataLibrary* library) {
  if (library == nullptr) return {};
  return {objectSpecifier()};
}

ScriptDataLibrary::ScriptDataLibrary(ManagedObjectContext& context, const ActivityCounter& scriptOperationCounter,
                                     DelayedTaskScheduler& scheduler)
    : context_(context), scriptOperationCounter_(scriptOperationCounter), scheduler_(scheduler) {}

ObjectList ScriptDataLibrary::elements(std::string_view key) {
  const ElementList* list = elementListForKey(key);
  if (list == nullptr) return {};
  // The runs go through their kept IDs; the other eight lists are fetched on the spot.
  if (list->key == sortedChromatogramsKey) return keptChromatograms();
  return fetch(*list);
}

void ScriptDataLibrary::setSortedChromatograms(const ObjectList& chromatograms) {
  // The order given becomes the order in which scripts count the runs, until the list is fetched
  // again.
  keptChromatograms_.clear();
  for (ManagedObject* chromatogram : chromatograms) keptChromatograms_.push_back(chromatogram->objectID());
}

ObjectList ScriptDataLibrary::fetch(const ElementList& list) {
  FetchRequest request{.entityName = std::string(list.entityName), .includesSubentities = list.includesSubentities};
  if (!list.predicate.empty()) {
    Expected<Predicate> predicate = Predicate::withFormat(list.predicate);
    if (!predicate) fatalError(predicate.error().description());  // the formats above are ours
    request.predicate = std::move(*predicate);
  }
  if (list.ordersByName) request.sortDescriptors.push_back(SortDescriptor{.key = "name"});
  Expected<ObjectList> objects = context_.executeFetchRequest(request);
  if (!objects) {
    // Scripts get an empty list, just as for a fetch that found nothing; the log tells the two
    // apart.
    logWarning(applicationLogCategory,
               fmt::format("The script list {} cannot be fetched: {}", list.key, objects.error().description()));
    return {};
  }
  // Without a name order the objects are put in object ID order, so that an index does not depend
  // on the order in which the fetch returned them.
  if (!list.ordersByName) {
    std::ranges::stable_sort(
        *objects, [](const ManagedObject* a, const ManagedObject* b) { return compareObjectID(*a, *b) < 0; });
  }
  return std::move(*objects);
}

// The kept runs that still exist and are not marked for deletion; fetched again when none is left.
ObjectList ScriptDataLibrary::keptChromatograms() {
  // The objects and the surviving IDs are built side by side, both in kept order, so a dropped run
  // moves the later ones up: with the second of three gone, the third takes index 1.
  ObjectList chromatograms;
  std::vector<ManagedObjectID> stillKept;
  for (const ManagedObjectID& id : keptChromatograms_) {
    Expected<ManagedObject*> chromatogram = context_.existingObjectWithID(id);
    if (!chromatogram || (*chromatogram)->isDeleted() || isDestinedForDeletion(**chromatogram)) continue;
    chromatograms.push_back(*chromatogram);
    stillKept.push_back(id);
  }
  keptChromatograms_ = std::move(stillKept);
  // When the fetch finds no run either, an empty list is kept and the next access fetches again.
  if (chromatograms.empty()) {
    chromatograms = fetch(*elementListForKey(sortedChromatogramsKey));
    setSortedChromatograms(chromatograms);
  }
  return chromatograms;
}

std::optional<ScriptSpecifier> ScriptDataLibrary::objectSpecifierForObject(ManagedObject& object) {
  const ElementList* list = elementListForEntity(object.entity().name());
  if (list == nullptr) return std::nullopt;
  ObjectList objects = elements(list->key);
  // Compared by address, so the object must be the one this context holds, not one with the same
  // ID from another context.
  auto found = std::ranges::find(objects, &object);
  // The kept list may predate the run. Clearing it makes keptChromatograms fetch, after which
  // other runs may have new positions too. The remaining lists were fetched just now, so a second
  // try would gain them nothing.
  if (found == objects.end() && list->key == sortedChromatogramsKey) {
    keptChromatograms_.clear();
    objects = keptChromatograms();
    found = std::ranges::find(objects, &object);
  }
  if (found == objects.end()) return std::nullopt;
  // The position counts from zero and holds for the list as it is now; the URI beside it names the
  // object itself, whatever its position.
  return ScriptSpecifier{std::string(list->key), found - objects.begin(), object.objectID().uriRepresentation(), {}};
}

std::optional<std::string> ScriptDataLibrary::elementName(ManagedObject& object) {
  const ElementList* list = elementListForEntity(object.entity().name());
  if (list == nullptr) return std::nullopt;
  // A spectrum's name is made from its values, not stored.
  if (const auto* spectrum = dynamic_cast<const SpectrumSingle*>(&object)) return spectrum->descriptiveName();
  Expected<PropertyValue> value = object.valueForKey(list->nameProperty);
  if (!value) return std::nullopt;
  // A null or a value that is not text gives no pointer, hence no name.
  const std::string* name = std::get_if<std::string>(&*value);
  if (name == nullptr) return std::nullopt;
  return *name;
}

bool ScriptDataLibrary::isScriptInitiatedOperation() const {
  // Reads the counter lent at construction, so the answer changes while operations start and end.
  return scriptOperationCounter_.count() > 0;
}

void ScriptDataLibrary::performBlockAfterDelay(std::function<void()> block, double delaySeconds) {
  // The block is moved into the task, which owns it until it runs.
  scheduler_.scheduleAfter(wholeNanoseconds(delaySeconds), [block = std::move(block)] {
    if (block) block();
  });
}

}  // namespace tessivane
