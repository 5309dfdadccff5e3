// DataCollection - the texts and property rows of the library, the lists and the properties pane.
#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/collections/DataCollectionPanes.h"
#include "stored/identifications/IdentificationPropertyRows.h"

namespace tessivane {

// A collection without a context has no registration to look up and answers 0, the same answer the
// null panes give, so 0 does not tell the two cases apart.
std::size_t DataCollection::numberOfVisibleViews() const {
  return managedObjectContext() != nullptr ? DataCollectionPanes::of(*managedObjectContext()).visiblePaneCount(*this) : 0;
}

std::size_t DataCollection::numberOfHiddenViews() const {
  return managedObjectContext() != nullptr ? DataCollectionPanes::of(*managedObjectContext()).hiddenPaneCount(*this) : 0;
}

// Counts what the two lists hold now and starts no fetch, unlike the row in propertiesDescription.
// With 3 library objects and 2 created ones merged so far the text is "5 objects"; it grows as
// further slices merge.
std::string DataCollection::shortObjectDescription() const { return fmt::format("{} objects", numberOfDataObjects()); }

std::string DataCollection::objectDescription() const {
  return fmt::format("{} objects, {} visible views, {} hidden views", numberOfDataObjects(), numberOfVisibleViews(),
                     numberOfHiddenViews());
}

// Not const, because the object count below goes through accessors that can start a fetch. The
// rows hold lambdas that take the collection as an argument and compute their text from its state
// at the time of the call.
std::vector<PropertyDescriptor> DataCollection::propertiesDescription() {
  auto count = [](std::size_t value) { return countText(static_cast<std::int64_t>(value)); };
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::name,
                                           [](DataCollection& collection) { return collection.objectName(); }));
  // Read through the lists' accessors, which fetch lists not read yet (a collection shown only as
  // panes): the row follows once they arrive.
  rows.push_back(identificationRow(*this, "No. of Data Objects: ", [count](DataCollection& collection) {
    // On a main queue context this sum can be too low at first: libraryDataObjects posts its
    // refresh and createdDataObjects returns before its background fetches have merged.
    return count(collection.libraryDataObjects().size() + collection.createdDataObjects().size());
  }));
  rows.push_back(identificationRow(*this, "No. of Visible Views: ", [count](DataCollection& collection) {
    return count(collection.numberOfVisibleViews());
  }));
  rows.push_back(identificationRow(*this, "No. of Hidden Views: ", [count](DataCollection& collection) {
    return count(collection.numberOfHiddenViews());
  }));
  return rows;
}

// Answers which keys a derived key depends on, so that a change of one of them is reported as a
// change of the derived key. The arrays are static because the returned span refers to them after
// the return.
std::span<const std::string_view> DataCollection::keysAffectingValueForKey(std::string_view key) const {
  // The two group keys bundle relationships for startObservingGroups: a change in one of these
  // four reaches groupDidChange(true), which marks the library list stale.
  static constexpr std::string_view libraryGroup[] = {Keys::spectra, Keys::chromatograms, Keys::ionGroups,
                                                      Keys::databaseSearchResults};
  // A change in one of these nine marks the list of created objects stale instead. The view, map
  // and alignment relationships are in neither group. A new relationship that feeds a list has to
  // be added to its group here, to both text arrays below and to relationshipKeys.
  static constexpr std::string_view dataGroup[] = {
      Keys::sequences,           Keys::chromatogramGroups,       Keys::normIonGroups,
      Keys::markerFragmentGroups, Keys::molecularMarkerGroups,   Keys::molecularReferenceGroups,
      Keys::proteinGroups,       Keys::databaseSearchJoins,      Keys::precursorListGroups};
  static constexpr std::string_view lists[] = {ListKeys::createdDataObjects, ListKeys::libraryDataObjects};
  // Every to-many relationship, then the lists whose sizes the texts count (so that a text follows
  // the lists as their fetches arrive), then the panes.
  static constexpr std::string_view shortDescription[] = {
      Keys::spectra,           Keys::chromatograms,         Keys::ionGroups,
      Keys::databaseSearchResults, Keys::sequences,         Keys::chromatogramGroups,
      Keys::normIonGroups,     Keys::markerFragmentGroups,  Keys::molecularMarkerGroups,
      Keys::molecularReferenceGroups, Keys::proteinGroups,  Keys::databaseSearchJoins,
      Keys::precursorListGroups, Keys::spectrumViews,       Keys::chromatogramMaps,
      Keys::chromatogramAlignments, ListKeys::createdDataObjects, ListKeys::libraryDataObjects};
  // The same keys as for the short text, and the two pane lists on top, because the long text also
  // counts visible and hidden views.
  static constexpr std::string_view description[] = {
      Keys::spectra,           Keys::chromatograms,         Keys::ionGroups,
      Keys::databaseSearchResults, Keys::sequences,         Keys::chromatogramGroups,
      Keys::normIonGroups,     Keys::markerFragmentGroups,  Keys::molecularMarkerGroups,
      Keys::molecularReferenceGroups, Keys::proteinGroups,  Keys::databaseSearchJoins,
      Keys::precursorListGroups, Keys::spectrumViews,       Keys::chromatogramMaps,
      Keys::chromatogramAlignments, ListKeys::createdDataObjects, ListKeys::libraryDataObjects,
      ListKeys::hiddenViewControllers, ListKeys::visibleViewControllers};
  static constexpr std::string_view name[] = {Keys::name};
  if (key == ListKeys::libraryObjectsObservation) return libraryGroup;
  if (key == ListKeys::dataObjectsObservation) return dataGroup;
  if (key == "propertiesDescription") return lists;
  if (key == "shortObjectDescription") return shortDescription;
  if (key == "objectDescription") return description;
  if (key == "objectName") return name;
  // Any other key is left to the base class, so its own dependencies stay in force.
  return StoredObject::keysAffectingValueForKey(key);
}

}  // namespace tessivane
