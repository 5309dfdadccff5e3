// IdentificationPropertyRows - the rows of the property lists of the identification entities: an
// editable attribute, a read-only value and a list of lines, each with a generator that finds the
// described object again by its ID in its context, so that a list outlives its object (the
// generators then answer nothing); the count format and the rows of a linked chromatogram group.
//
// Requires: the context's queue, for building the rows and for running their generators, and the
// context alive while the rows are used.
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"

namespace tessivane {

// The object of id while its context still holds it, else nullptr.
template <typename T>
T* describedObject(ManagedObjectContext* context, const ManagedObjectID& id) {
  return context != nullptr ? dynamic_cast<T*>(context->objectRegisteredForID(id)) : nullptr;
}

// A row of object labelled label whose generator answers content(object) (a text, or lines for a
// list row); an attribute key makes it editable.
template <typename T, typename Content>
PropertyDescriptor identificationRow(T& object, std::string label, Content content) {
  PropertyDescriptor row{static_cast<ManagedObject*>(&object)};
  row.setPropertyName(std::move(label));
  auto generator = [context = object.managedObjectContext(), id = object.objectID(), content]() -> std::any {
    T* described = describedObject<T>(context, id);
    return described != nullptr ? std::any(content(*described)) : std::any();
  };
  using Answer = decltype(content(object));
  if constexpr (std::is_same_v<Answer, std::vector<std::string>>)
    row.setRelationshipContentGenerator(std::move(generator));
  else
    row.setAttributeContentGenerator(std::move(generator));
  return row;
}

template <typename T, typename Content>
PropertyDescriptor editableIdentificationRow(T& object, std::string label, std::string_view key, Content content) {
  PropertyDescriptor row = identificationRow(object, std::move(label), std::move(content));
  row.setAttributeKey(std::string(key));
  return row;
}

// A count as the lists show it: the process's x value format without fraction digits ("12 345").
std::string countText(std::int64_t count);

// The names that are not empty, in ascending order.
std::vector<std::string> sortedNames(std::vector<std::string> names);

// The chromatogram names of the group's chromatograms, as a list row shows them.
std::vector<std::string> chromatogramNamesOfGroup(const ChromatogramGroup& group);

// "Chromatogram: " with the name of the chromatogram the object is linked to, when it is linked.
template <typename T>
void appendChromatogramRow(T& object, std::vector<PropertyDescriptor>& rows) {
  if (object.chromatogram() == nullptr) return;
  rows.push_back(identificationRow(object, "Chromatogram: ", [](T& described) {
    Chromatogram* chromatogram = described.chromatogram();
    return chromatogram != nullptr ? chromatogram->chromatogramName().value_or(std::string()) : std::string();
  }));
}

// "Chrom. Group: " with the name of the chromatogram group the object is linked to, and "Chrom.
// Group Content: " with its chromatograms' names when it has chromatograms.
template <typename T>
void appendChromatogramGroupRows(T& object, std::vector<PropertyDescriptor>& rows) {
  ChromatogramGroup* group = object.chromatogramGroup();
  if (group == nullptr) return;
  rows.push_back(identificationRow(object, "Chrom. Group: ", [](T& described) {
    ChromatogramGroup* linked = described.chromatogramGroup();
    return linked != nullptr ? linked->chromatogramGroupName().value_or(std::string()) : std::string();
  }));
  if (group->chromatograms().empty()) return;
  rows.push_back(identificationRow(object, "Chrom. Group Content: ", [](T& described) {
    ChromatogramGroup* linked = described.chromatogramGroup();
    return linked != nullptr ? chromatogramNamesOfGroup(*linked) : std::vector<std::string>();
  }));
}

}  // namespace tessivane
