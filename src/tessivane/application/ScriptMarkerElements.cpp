/*
 * Maps markers, marker sets and fragments to script references and back to the stored objects that
 * scripts look up, delete or create. Both directions use the sorted lists of the marker group or
 * the marker, so an index holds only until the list changes. References are built from the outside
 * in: the library gives the group's, a marker or marker set is put within it, and a fragment
 * within its marker. Creation differs by kind: group elements are made one by one and deleted
 * again on failure, while fragment records are all read before anything is made.
 */
#include "tessivane/application/ScriptMarkerElements.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/ResultIntent.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/application/ScriptRecordAttributes.h"

namespace tessivane {

namespace {

// An unknown key gives an empty list, which looks the same as a group without such elements, so
// callers settle the key first.
ObjectList groupList(MolecularMarkerGroup& group, std::string_view key) {
  if (key == ScriptMarkerElements::sortedMarkersKey) return asObjectList(group.sortedMolecularMarkers());
  if (key == ScriptMarkerElements::sortedMarkerSetsKey) return asObjectList(group.sortedMarkerSets());
  return {};
}

// Puts a new innermost step after outer. The new path is outer's own path followed by outer
// itself: for a fragment in a marker whose path is [group], it becomes [group, marker]. Without an
// outer reference there is none for the inner element either.
std::optional<ScriptSpecifier> within(std::optional<ScriptSpecifier> outer, std::string_view key, std::int64_t index,
                                      std::optional<std::string> uri) {
  if (!outer) return std::nullopt;
  std::vector<ScriptSpecifier> path = std::move(outer->containerPath);
  // The path was moved out above; clearing it makes sure that outer enters the new path as a plain
  // step without a path of its own.
  outer->containerPath.clear();
  path.push_back(std::move(*outer));
  return ScriptSpecifier{std::string(key), index, std::move(uri), std::move(path)};
}

const Value::Array* recordsOf(const Value::Dictionary& arguments) {
  auto records = arguments.find("resolvedKeyDictionaryArray");
  return records != arguments.end() ? records->second.arrayValue() : nullptr;
}

// A known class name decides before the keys do, so a record with "className" "MarkerSet" and an
// "mzValue" still makes a set. Any other class name, or one that is not a string, is passed over
// and the keys decide.
bool makesMarker(const Value::Dictionary& record) {
  if (auto name = record.find("className"); name != record.end() && name->second.stringValue() != nullptr) {
    if (*name->second.stringValue() == "MarkerSet") return false;
    if (*name->second.stringValue() == "MolecularMarker") return true;
  }
  return record.contains("mzValue") || record.contains("retentionTime") || record.contains("charge");
}

}  // namespace

ScriptMarkerElements::ScriptMarkerElements(ScriptDataLibrary& library) : library_(library) {}

std::optional<ScriptSpecifier> ScriptMarkerElements::objectSpecifier(ManagedObject& object) {
  if (scriptClassOf(object) == "MolecularMarkerGroup") return library_.objectSpecifierForObject(object);
  MolecularMarkerGroup* group = nullptr;
  std::string_view key;
  if (scriptClassOf(object) == "MolecularMarker") {
    // The class name tested just above is what permits the static_cast, here and in the marker set
    // branch.
    group = static_cast<MolecularMarker&>(object).molecularMarkerGroup();
    key = sortedMarkersKey;
  } else if (scriptClassOf(object) == "MarkerSet") {
    group = static_cast<MarkerSet&>(object).molecularMarkerGroup();
    key = sortedMarkerSetsKey;
  }
  // Reached with null both for an object of another class and for a marker or set that belongs to
  // no group.
  if (group == nullptr) return std::nullopt;
  const ObjectList list = groupList(*group, key);
  const auto found = std::ranges::find(list, &object);
  if (found == list.end()) return std::nullopt;
  return within(library_.objectSpecifierForObject(*group), key, found - list.begin(),
                object.objectID().uriRepresentation());
}

std::optional<ScriptSpecifier> ScriptMarkerElements::objectSpecifierForFragment(const MarkerFragment& fragment) {
  // Goes up from the fragment to its group and on to the marker, whose sorted fragments give the
  // index. The marker's own reference comes from objectSpecifier, so the path holds the marker
  // group and then the marker.
  MarkerFragmentGroup* group = fragment.markerFragmentGroup();
  MolecularMarker* marker = group != nullptr ? group->molecularMarker() : nullptr;
  if (marker == nullptr) return std::nullopt;
  const MarkerFragmentSet sorted = marker->sortedMarkerFragments();
  const auto found = std::ranges::find_if(
      sorted, [&fragment](const std::shared_ptr<MarkerFragment>& member) { return member.get() == &fragment; });
  if (found == sorted.end()) return std::nullopt;
  return within(objectSpecifier(*marker), sortedFragmentsKey, found - sorted.begin(), std::nullopt);
}

std::optional<std::vector<std::int64_t>> ScriptMarkerElements::indicesOfElementsNamed(MolecularMarkerGroup& group,
                                                                                    std::string_view key,
                                                                                    std::string_view name) {
  // No value means that the key is not handled here; an empty vector means that the list was
  // searched and no name matched.
  if (key != sortedMarkersKey && key != sortedMarkerSetsKey) return std::nullopt;
  std::vector<std::int64_t> indices;
  const ObjectList list = groupList(group, key);
  for (std::size_t index = 0; index < list.size(); ++index) {
    // An element whose name cannot be read or is not text is passed over without an error. Names
    // need not be unique: if the elements at 0 and 3 share the name, the answer is 0 and 3.
    Expected<PropertyValue> value = list[index]->valueForKey("name");
    const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (text != nullptr && *text == name) indices.push_back(static_cast<std::int64_t>(index));
  }
  return indices;
}

std::expected<void, ScriptFailure> ScriptMarkerElements::removeValueAtIndex(ManagedObject& container,
                                                                           std::int64_t index, std::string_view key) {
  // Shared by both kinds of container, so an index outside the list reads the same for each.
  const auto outside = [&](std::size_t size) {
    return commandFailure(fmt::format("The list {} has no element {}: it has {}.", key, index, size));
  };
  // The container's class decides which keys are valid: a marker group takes the two keys of its
  // lists, a marker only that of its fragments.
  if (auto* group = dynamic_cast<MolecularMarkerGroup*>(&container)) {
    if (key != sortedMarkersKey && key != sortedMarkerSetsKey)
      return commandFailure(fmt::format(
          "A marker group has no list \"{}\" whose elements a script deletes; it deletes those of {} and {}.", key,
          sortedMarkersKey, sortedMarkerSetsKey));
    const ObjectList list = groupList(*group, key);
    // Checked before the cast to size_t, where a negative index would become a huge one. With 3
    // elements, 0 to 2 pass.
    if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return outside(list.size());
    if (Expected<void> deleted = group->managedObjectContext()->deleteObject(list[static_cast<std::size_t>(index)]);
        !deleted)
      return commandFailure(deleted.error().description());
    return {};
  }
  auto* marker = dynamic_cast<MolecularMarker*>(&container);
  if (marker == nullptr)
    return commandFailure(fmt::format("A {} has no elements a script deletes.", container.entity().name()));
  if (key != sortedFragmentsKey)
    return commandFailure(
        fmt::format("A marker has no list \"{}\" whose elements a script deletes; it deletes those of {}.", key,
                    sortedFragmentsKey));
  const MarkerFragmentSet sorted = marker->sortedMarkerFragments();
  if (index < 0 || index >= static_cast<std::int64_t>(sorted.size())) return outside(sorted.size());
  // The index counts in the sorted list, so it is first turned into the fragment's ID, which does
  // not depend on any order.
  if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup())
    fragments->removeMarkerFragmentWith(sorted[static_cast<std::size_t>(index)]->id());
  return {};
}

// Makes, links and fills one element per record, in the order given. Unlike the fragments below,
// earlier elements already exist when a later record turns out bad, so every failure inside the
// loop leaves through leaveNothing.
std::expected<ObjectList, ScriptFailure> ScriptMarkerElements::addElement(MolecularMarkerGroup& group,
                                                                          const Value::Dictionary& arguments) {
  const Value::Array* records = recordsOf(arguments);
  ManagedObjectContext* context = group.managedObjectContext();
  if (records == nullptr || context == nullptr) return commandFailure("The command needs its records (\"resolvedKeyDictionaryArray\").");
  ObjectList made;
  // Holds made by reference, so it deletes whatever has been made by the time it is called. A
  // deletion that fails is ignored, and the script gets the error that stopped the work.
  const auto leaveNothing = [&made, context](ScriptFailure why) {
    for (ManagedObject* object : made) ignoreResult(context->deleteObject(object), "an unsaved new object goes with it");
    return std::unexpected(std::move(why));
  };
  for (const Value& record : *records) {
    const Value::Dictionary* fields = record.dictionaryValue();
    if (fields == nullptr) return leaveNothing({ScriptCommand::commandFailed, "An element is made from a record."});
    Expected<ManagedObject*> element = context->insertNewObjectForEntityForName(makesMarker(*fields) ? "MolecularMarker" : "MarkerSet");
    if (!element) return leaveNothing({ScriptCommand::commandFailed, element.error().description()});
    // Recorded before its attributes are set, so that when setRecordAttributes fails, the element
    // of the bad record is deleted with the earlier ones.
    made.push_back(*element);
    if (auto* marker = dynamic_cast<MolecularMarker*>(*element)) marker->setMolecularMarkerGroup(&group);
    else if (auto* set = dynamic_cast<MarkerSet*>(*element)) set->setMolecularMarkerGroup(&group);
    if (std::expected<void, ScriptFailure> set = setRecordAttributes(**element, *fields); !set)
      return leaveNothing(set.error());
  }
  return made;
}

std::expected<MarkerFragmentSet, ScriptFailure> ScriptMarkerElements::addElement(MolecularMarker& marker,
                                                                                 const Value::Dictionary& arguments) {
  const Value::Array* records = recordsOf(arguments);
  ManagedObjectContext* context = marker.managedObjectContext();
  if (records == nullptr || context == nullptr) return commandFailure("The command needs its records (\"resolvedKeyDictionaryArray\").");
  // Every record is read before anything is made: a bad one makes nothing.
  std::vector<double> mzValues;
  for (const Value& record : *records) {
    const Value::Dictionary* fields = record.dictionaryValue();
    if (fields == nullptr) return commandFailure("A fragment is made from a record.");
    // A record without "mzValue" makes a fragment at 0; a value that is present but not a finite
    // number fails the whole command.
    double mz = 0.0;
    if (auto found = fields->find("mzValue"); found != fields->end()) {
      std::optional<double> number = found->second.doubleValue();
      if (!number || !std::isfinite(*number)) return commandFailure("The fragment's \"mzValue\" is no number.");
      mz = *number;
    }
    mzValues.push_back(mz);
  }
  // The count as it stands before: the new fragments must not be counted twice.
  MolecularMarkerGroup* group = marker.molecularMarkerGroup();
  const std::int64_t before = group != nullptr ? group->numberOfMarkerFragments().value_or(0) : 0;
  MarkerFragmentGroup* fragments = marker.markerFragmentGroup();
  // Comes after all records are read, so a bad record does not leave a new, empty fragment group
  // behind.
  if (fragments == nullptr) {
    Expected<MarkerFragmentGroup*> made = context->insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    if (!made) return commandFailure(made.error().description());
    marker.setMarkerFragmentGroup(*made);  // names it after the marker
    fragments = *made;
  }
  MarkerFragmentSet added;
  for (double mz : mzValues) {
    // Each fragment gets its own random ID, so two records with the same m/z make two fragments
    // that can be told apart and removed singly.
    auto fragment = std::make_shared<MarkerFragment>(mz, context, Uuid::random(), fragments->objectID());
    fragments->addMarkerFragment(fragment);
    added.push_back(std::move(fragment));
  }
  // Sets the total outright instead of adding to the current count: 10 before and 3 new fragments
  // give 13, whatever the steps above did to it. A marker without a marker group has no count to
  // keep.
  if (group != nullptr) group->setNumberOfMarkerFragments(before + static_cast<std::int64_t>(added.size()));
  return added;
}

}  // namespace tessivane
