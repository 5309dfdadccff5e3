// PrecursorListGroup - its fragment group copy, counts, descriptions, key-value setting and copy.
#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {
namespace {

// A read-only row of group whose generator answers content(group) while the group lives, else
// fallback.
template <typename Content>
PropertyDescriptor precursorListGroupRow(PrecursorListGroup& group, std::string label, std::string fallback,
                                         Content content) {
  // The cast to ManagedObject picks the base-class pointer as the row's object, the same for every
  // kind of content.
  PropertyDescriptor row{static_cast<ManagedObject*>(&group)};
  row.setPropertyName(std::move(label));
  // The generator holds the context and object ID rather than the group pointer, so each call
  // looks the group up again and reads its current values.
  row.setAttributeContentGenerator(
      [context = group.managedObjectContext(), id = group.objectID(), fallback, content]() -> std::any {
        PrecursorListGroup* described = describedObject<PrecursorListGroup>(context, id);
        // Both branches convert to one common type, so the std::any holds the same type whether or
        // not the group was found. A content callable whose result shares no common type with
        // std::string does not compile.
        return described != nullptr ? content(*described) : fallback;
      });
  return row;
}

}  // namespace

// Attaches a store copy of value, never value itself; null clears the relationship. A failed copy
// returns before setToOneValue, so the group keeps the fragment group it had.
Expected<void> PrecursorListGroup::setMarkerFragmentGroup(MarkerFragmentGroup* value) {
  MarkerFragmentGroup* duplicate = nullptr;
  if (value != nullptr) {
    Expected<MarkerFragmentGroup*> copy = value->objectStoreCopy();
    if (!copy) return unexpected(copy.error());
    duplicate = *copy;
  }
  setToOneValue(Keys::markerFragmentGroup, duplicate);
  return {};
}

// Adds the lists' counts without looking for duplicates: lists with 3 and 5 correlated precursors
// give 8, and no lists give 0.
std::int64_t PrecursorListGroup::numberOfPrecursors() const {
  std::int64_t count = 0;
  for (const PrecursorList* list : precursorLists()) count += list->numberOfCorrelatedPrecursors();
  return count;
}

std::string PrecursorListGroup::objectDescription() const {
  return fmt::format("{} precursor lists", precursorLists().size());
}

// Returns a copy of the kept rows, with an empty vector standing in for an absent value.
std::vector<PropertyDescriptor> PrecursorListGroup::propertiesDescription() {
  const std::optional<std::vector<PropertyDescriptor>>& kept = keptPropertiesDescription();
  return kept ? *kept : std::vector<PropertyDescriptor>();
}

const std::optional<std::vector<PropertyDescriptor>>& PrecursorListGroup::keptPropertiesDescription() {
  // The separate flag is needed because an absent properties_ is a valid kept state: testing the
  // optional alone would rebuild rows that were deliberately set to none.
  if (!propertiesBuilt_) {
    propertiesBuilt_ = true;
    properties_ = describedProperties();
  }
  return properties_;
}

// Counts as a build, so the next read returns these rows, or none, instead of replacing them with
// described ones.
void PrecursorListGroup::setPropertiesDescription(std::optional<std::vector<PropertyDescriptor>> rows) {
  propertiesBuilt_ = true;
  properties_ = std::move(rows);
}

std::vector<PropertyDescriptor> PrecursorListGroup::describedProperties() {
  std::vector<PropertyDescriptor> rows;
  PropertyDescriptor nameRow = precursorListGroupRow(*this, "Name: ", "Precursor List Group",
                                                     [](PrecursorListGroup& group) { return group.objectName(); });
  // Of the rows built here only the name carries an attribute key, the same key that
  // setDisplayedValueForKey treats separately.
  nameRow.setAttributeKey(std::string(Keys::name));
  rows.push_back(std::move(nameRow));
  rows.push_back(precursorListGroupRow(*this, "No. of precursor lists: ", "0", [](PrecursorListGroup& group) {
    return fmt::format("{}", group.precursorLists().size());
  }));
  rows.push_back(precursorListGroupRow(*this, "No. of precursors: ", "0", [](PrecursorListGroup& group) {
    return fmt::format("{}", group.numberOfPrecursors());
  }));
  // Whether these two rows exist is settled now, but their texts are made later. The generators
  // therefore test the fragment group for null again.
  if (markerFragmentGroup() != nullptr) {
    rows.push_back(precursorListGroupRow(*this, "Fragment Group: ", "Fragment Group", [](PrecursorListGroup& group) {
      MarkerFragmentGroup* fragments = group.markerFragmentGroup();
      std::optional<std::string> name = fragments != nullptr ? fragments->name() : std::nullopt;
      return name.value_or("Fragment Group");
    }));
    rows.push_back(precursorListGroupRow(*this, "No. of fragments: ", "0", [](PrecursorListGroup& group) {
      MarkerFragmentGroup* fragments = group.markerFragmentGroup();
      return fragments != nullptr ? fmt::format("{}", fragments->numberOfFragments()) : std::string("0");
    }));
  }
  // Here too the generator repeats the null test, and a chromatogram without a name shows the
  // fallback text.
  if (chromatogram() != nullptr)
    rows.push_back(precursorListGroupRow(*this, "Chromatogram: ", "Chromatogram", [](PrecursorListGroup& group) {
      Chromatogram* chromatogram = group.chromatogram();
      std::optional<std::string> name = chromatogram != nullptr ? chromatogram->chromatogramName() : std::nullopt;
      return name.value_or("Chromatogram");
    }));
  return rows;
}

// Keys other than the name go to setValueForKey with its result passed on. For the name, a value
// that holds no string changes nothing and still returns success.
Expected<void> PrecursorListGroup::setDisplayedValueForKey(std::string_view key, PropertyValue value) {
  if (key != Keys::name) return setValueForKey(key, std::move(value));
  if (const std::string* text = std::get_if<std::string>(&value)) setName(*text);
  return {};
}

// Starts from an attribute copy, then shares the chromatogram but copies the fragment group and
// each precursor list. A group named "A" gives "A copy"; one without a name gives " copy".
Expected<PrecursorListGroup*> PrecursorListGroup::objectStoreCopy() {
  Expected<PrecursorListGroup*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  // Every failure after the attribute copy must go through here, so that a half-filled group does
  // not stay behind in the context.
  auto failed = [&](const Error& error) -> Expected<PrecursorListGroup*> {
    discardUnsavedCopy(**copy);
    return unexpected(error);
  };
  (*copy)->setName(name().value_or(std::string()) + " copy");
  (*copy)->setChromatogram(chromatogram());
  // The setter makes the copy itself, so the original is passed; copying it here first would
  // duplicate it twice.
  if (Expected<void> fragments = (*copy)->setMarkerFragmentGroup(markerFragmentGroup()); !fragments)
    return failed(fragments.error());
  for (PrecursorList* list : precursorLists()) {
    Expected<PrecursorList*> copiedList = list->objectStoreCopy();
    if (!copiedList) return failed(copiedList.error());
    if (Expected<void> added = (*copy)->mutablePrecursorLists().insert(*copiedList); !added) {
      // A list that could not be inserted does not belong to the new group, so it is discarded on
      // its own before the group is.
      discardUnsavedCopy(**copiedList);
      return failed(added.error());
    }
  }
  return *copy;
}

}  // namespace tessivane
