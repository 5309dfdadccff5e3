/*
 * Maps a container object and an element key to an ordered list, and maps an element back to a
 * reference built from its index, its ID and its container's own reference. A constant table
 * decides which container class offers which key, and the list, name and reference lookups consult
 * it before they touch a relationship. Lists of search results and search groups pass through a
 * store of object IDs held across calls, so an earlier call can decide what a later one sees.
 * Deleting and adding serve protein groups and proteins, and leave the context unsaved.
 */
#include "tessivane/application/ScriptIdentificationElements.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundations/Sorting.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/application/ScriptRecordAttributes.h"

namespace tessivane {

namespace {

using ElementKey = ScriptIdentificationElements::ElementKey;
constexpr std::string_view proteins = ScriptIdentificationElements::sortedProteinsKey;
constexpr std::string_view peptides = ScriptIdentificationElements::sortedPeptidesKey;

// Classes are compared by exact name, so an object of a subclass of a listed container matches no
// row. No two rows share a container and key, nor a container and element class; both searches
// below return the first match and rely on that.
constexpr ElementKey keys[] = {
    {"ProteinGroup", proteins, "Protein", "name"},
    {"Protein", peptides, "Peptide", "sequence"},
    {"DatabaseSearchResult", proteins, "ProteinID", "proteinIDName"},
    {"DatabaseSearchResult", peptides, "PeptideID", "sequence"},
    {"DatabaseSearchJoin", proteins, "ProteinIDJoined", "proteinIDName"},
    {"DatabaseSearchJoin", peptides, "PeptideIDJoined", "sequence"},
};

const ElementKey* keyOf(const ManagedObject& container, std::string_view key) {
  for (const ElementKey& entry : keys)
    if (entry.containerClass == scriptClassOf(container) && entry.key == key) return &entry;
  return nullptr;
}

// The reverse search: the element's class selects the key. A ProteinIDJoined tested against a
// DatabaseSearchResult finds no row and therefore gets no reference there.
const ElementKey* keyForElement(const ManagedObject& container, const ManagedObject& element) {
  for (const ElementKey& entry : keys)
    if (entry.containerClass == scriptClassOf(container) && entry.elementClass == scriptClassOf(element)) return &entry;
  return nullptr;
}

// The related objects of key, not sorted yet.
ObjectList relatedObjects(ManagedObject& container, std::string_view key) {
  // A protein group and a protein have one row each in the table, so key is not examined for them.
  // Callers must have passed keyOf first, otherwise an unknown key would still return the proteins
  // or peptides.
  if (auto* group = dynamic_cast<ProteinGroup*>(&container)) return asObjectList(group->proteins());
  if (auto* protein = dynamic_cast<Protein*>(&container)) return asObjectList(protein->peptides());
  // For the two search containers every key other than proteins means peptides, which again relies
  // on the earlier keyOf check.
  if (auto* join = dynamic_cast<DatabaseSearchJoin*>(&container))
    return key == proteins ? asObjectList(join->proteinIDsJoined()) : asObjectList(join->peptideIDsJoined());
  if (auto* result = dynamic_cast<DatabaseSearchResult*>(&container))
    return key == proteins ? asObjectList(result->proteinID()) : asObjectList(result->peptideID());
  return {};
}

// Only the key's exact class, in object ID order.
ObjectList sortedOfClass(ObjectList objects, std::string_view elementClass) {
  std::erase_if(objects, [elementClass](ManagedObject* object) { return scriptClassOf(*object) != elementClass; });
  // A relationship's own order is not relied on; sorting by object ID gives the same objects the
  // same indices at each call.
  std::ranges::sort(objects, [](ManagedObject* a, ManagedObject* b) { return compareObjectID(*a, *b) < 0; });
  return objects;
}

// True for the containers whose lists go through keptList.
bool keepsItsLists(const ManagedObject& container) {
  return scriptClassOf(container) == "DatabaseSearchResult" || scriptClassOf(container) == "DatabaseSearchJoin";
}

// The object that holds object in one of its lists, or nullptr for the library's own objects.
ManagedObject* containerOf(ManagedObject& object) {
  // The joined classes are tested before the plain ones: a cast to a base class also succeeds for
  // a subclass, so a joined object could otherwise be answered with a search result instead of its
  // search group.
  if (auto* peptide = dynamic_cast<Peptide*>(&object)) return peptide->protein();
  if (auto* protein = dynamic_cast<Protein*>(&object)) return protein->proteinGroup();
  if (auto* joined = dynamic_cast<ProteinIDJoined*>(&object)) return joined->databaseSearchJoin();
  if (auto* joined = dynamic_cast<PeptideIDJoined*>(&object)) return joined->databaseSearchJoin();
  if (auto* identification = dynamic_cast<ProteinID*>(&object)) return identification->databaseSearchResult();
  if (auto* identification = dynamic_cast<PeptideID*>(&object)) return identification->databaseSearchResult();
  return nullptr;
}

}  // namespace

std::span<const ElementKey> ScriptIdentificationElements::elementKeys() { return keys; }

ScriptIdentificationElements::ScriptIdentificationElements(ScriptDataLibrary& library) : library_(library) {}

ObjectList ScriptIdentificationElements::sortedElements(ManagedObject& container, std::string_view key) {
  const ElementKey* entry = keyOf(container, key);
  if (entry == nullptr) return {};
  // The current list is built even when a kept one will be returned, because keptList needs it as
  // the replacement once nothing kept can be found.
  ObjectList made = sortedOfClass(relatedObjects(container, key), entry->elementClass);
  if (!keepsItsLists(container)) return made;
  return keptList(container, key, std::move(made));
}

// Returns the kept objects that still resolve, or stores and returns made when none do. With A, B,
// C kept and B gone, the answer is A, C: C moves from index 2 to 1, while a D added since stays
// out. The stored IDs are not trimmed, only replaced as a whole. An empty made stores no IDs, so
// the next call starts afresh.
ObjectList ScriptIdentificationElements::keptList(ManagedObject& container, std::string_view key, ObjectList made) {
  std::vector<ManagedObjectID>& ids = kept_[{container.objectID(), std::string(key)}];
  ManagedObjectContext* context = container.managedObjectContext();
  ObjectList objects;
  if (context != nullptr)
    for (const ManagedObjectID& id : ids) {
      // An ID that gives an error or null is skipped. Keeping IDs rather than pointers means a
      // deleted object is looked up again instead of being reached through a stale pointer.
      Expected<ManagedObject*> object = context->existingObjectWithID(id);
      if (object && *object != nullptr) objects.push_back(*object);
    }
  if (!objects.empty()) return objects;
  ids.clear();
  for (ManagedObject* object : made) ids.push_back(object->objectID());
  return made;
}

// Calls itself through objectSpecifierForObject, one container further out each time: a peptide
// asks for its protein, the protein for its group. The climb ends at an object whose entity the
// library lists, or with no reference when a container is missing.
std::optional<ScriptSpecifier> ScriptIdentificationElements::objectSpecifier(ManagedObject& object) {
  if (ScriptDataLibrary::elementListForEntity(object.entity().name()) != nullptr)
    return library_.objectSpecifierForObject(object);
  ManagedObject* container = containerOf(object);
  if (container == nullptr) return std::nullopt;
  return objectSpecifierForObject(*container, object);
}

std::optional<ScriptSpecifier> ScriptIdentificationElements::objectSpecifierForObject(ManagedObject& container,
                                                                                      ManagedObject& element) {
  const ElementKey* entry = keyForElement(container, element);
  if (entry == nullptr) return std::nullopt;
  const ObjectList list = sortedElements(container, entry->key);
  // Compares pointers, so an equal object from another context is not found.
  const auto found = std::ranges::find(list, &element);
  if (found == list.end()) return std::nullopt;
  std::optional<ScriptSpecifier> outer = objectSpecifier(container);
  if (!outer) return std::nullopt;
  // The path runs from the outermost container inwards. For peptide 2 of protein 1 in group 0, the
  // protein's reference already has the path (group 0); that path is taken over and the protein
  // appended, giving (group 0, protein 1) with index 2.
  ScriptSpecifier specifier{std::string(entry->key), found - list.begin(), element.objectID().uriRepresentation(),
                            std::move(outer->containerPath)};
  // The container goes into the path without a path of its own, since its ancestors now stand
  // before it.
  outer->containerPath.clear();
  specifier.containerPath.push_back(std::move(*outer));
  return specifier;
}

std::optional<std::vector<std::int64_t>> ScriptIdentificationElements::indicesOfElementsNamed(ManagedObject& container,
                                                                                           std::string_view key,
                                                                                           std::string_view name) {
  const ElementKey* entry = keyOf(container, key);
  if (entry == nullptr) {
    // No value and an empty list differ: the first leaves the search to the caller, the second
    // says that nothing matches. A search group's known keys are still answered below.
    if (scriptClassOf(container) == "DatabaseSearchJoin") return std::nullopt;
    return std::vector<std::int64_t>{};
  }
  std::vector<std::int64_t> indices;
  const ObjectList list = sortedElements(container, key);
  for (std::size_t index = 0; index < list.size(); ++index) {
    Expected<PropertyValue> value = list[index]->valueForKey(entry->nameAttribute);
    // An attribute that cannot be read or is not a string matches no name. Duplicates are all
    // reported: looking up "a" among "a", "b", "a" gives 0 and 2.
    const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (text != nullptr && *text == name) indices.push_back(static_cast<std::int64_t>(index));
  }
  return indices;
}

std::optional<std::vector<std::int64_t>> ScriptIdentificationElements::indicesOfOtherSpecifiers(ManagedObject& container) {
  if (scriptClassOf(container) == "DatabaseSearchJoin") return std::nullopt;
  return std::vector<std::int64_t>{};
}

std::expected<void, ScriptFailure> ScriptIdentificationElements::removeValueAtIndex(ManagedObject& container,
                                                                                  std::int64_t index,
                                                                                  std::string_view key) {
  const std::string_view containerClass = scriptClassOf(container);
  // Tested before the key, because search results and search groups have valid keys too and would
  // otherwise pass the next check.
  if (containerClass != "ProteinGroup" && containerClass != "Protein")
    return commandFailure(fmt::format("A script deletes no elements of a {}.", containerClass));
  if (keyOf(container, key) == nullptr)
    return commandFailure(fmt::format("A {} has no list \"{}\" whose elements a script deletes.", containerClass, key));
  const ObjectList list = sortedElements(container, key);
  // The index is checked while still signed; cast first, -1 would become a huge position. A list
  // of three accepts 0 to 2.
  if (index < 0 || index >= static_cast<std::int64_t>(list.size()))
    return std::unexpected(ScriptFailure{ScriptCommand::commandFailed,
                                         fmt::format("The list {} has no element {}: it has {}.", key, index, list.size())});
  ManagedObjectContext* context = container.managedObjectContext();
  // A missing context is turned into an error of the same type, so one check below reports both
  // failures.
  Expected<void> deleted = context != nullptr ? context->deleteObject(list[static_cast<std::size_t>(index)])
                                              : Expected<void>(unexpected(Error::invalidArgument("no context")));
  if (!deleted) return std::unexpected(ScriptFailure{ScriptCommand::commandFailed, deleted.error().description()});
  // Reached only after the deletion succeeded, so a refused one leaves the group's count alone.
  if (auto* group = dynamic_cast<ProteinGroup*>(&container)) group->refreshMembersCount();
  return {};
}

std::expected<ObjectList, ScriptFailure> ScriptIdentificationElements::addElement(ManagedObject& container,
                                                                                const Value::Dictionary& arguments) {
  auto* group = dynamic_cast<ProteinGroup*>(&container);
  auto* protein = dynamic_cast<Protein*>(&container);
  ManagedObjectContext* context = container.managedObjectContext();
  if ((group == nullptr && protein == nullptr) || context == nullptr)
    return commandFailure(fmt::format("A {} has no elements that scripts make.", container.entity().name()));
  auto records = arguments.find("resolvedKeyDictionaryArray");
  const Value::Array* list = records != arguments.end() ? records->second.arrayValue() : nullptr;
  if (list == nullptr) return commandFailure("The command needs its records (\"resolvedKeyDictionaryArray\").");
  // The counts as they stand before: the new elements must not be counted twice.
  ProteinGroup* counted = group != nullptr ? group : protein->proteinGroup();
  // A protein without a group has no count to keep: before stays 0 and nothing is written at the
  // end.
  const std::int64_t before =
      counted == nullptr ? 0 : (group != nullptr ? counted->numberOfProteins() : counted->numberOfPeptides());
  ObjectList made;
  // Deletes every object made so far. If the third of five records fails, three objects go, and
  // the counts are untouched because they are written only after the loop.
  const auto discardMade = [&made, context] {
    for (ManagedObject* object : made) ignoreResult(context->deleteObject(object), "an unsaved new object goes with it");
  };
  for (const Value& record : *list) {
    const Value::Dictionary* fields = record.dictionaryValue();
    if (fields == nullptr) {
      discardMade();
      return commandFailure("An element is made from a record of its attributes.");
    }
    Expected<ManagedObject*> element =
        context->insertNewObjectForEntityForName(group != nullptr ? "Protein" : "Peptide");
    if (!element) {
      discardMade();
      return commandFailure(element.error().description());
    }
    // Recorded before the attributes are set, so that an element whose own record fails is
    // discarded with the others.
    made.push_back(*element);
    if (group != nullptr) static_cast<Protein*>(*element)->setProteinGroup(group);
    else static_cast<Peptide*>(*element)->setProtein(protein);
    if (std::expected<void, ScriptFailure> set = setRecordAttributes(**element, *fields); !set) {
      discardMade();
      return std::unexpected(set.error());
    }
  }
  // Computed from the earlier count instead of read again: a group of 4 proteins given 2 records
  // is set to 6. An empty record list succeeds, makes nothing and writes the old count back.
  const std::int64_t after = before + static_cast<std::int64_t>(made.size());
  if (group != nullptr) group->setNumberOfProteins(after);
  else if (counted != nullptr) counted->setNumberOfPeptides(after);
  return made;
}

}  // namespace tessivane
