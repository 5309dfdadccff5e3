// MolecularMarkerGroup - the texts and property rows the library shows, and the XML description
// of the group's export.
#include <fmt/format.h>

#include "stored/Chromatogram.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/StoredObjectXML.h"
#include "stored/identifications/IdentificationPropertyRows.h"

namespace tessivane {
namespace {

// Chromatograms without a name are left out, so the list can be shorter than the number of
// chromatograms.
std::vector<std::string> chromatogramNamesOfMarkerGroup(const MolecularMarkerGroup& group) {
  std::vector<std::string> names;
  for (const Chromatogram* chromatogram : group.chromatograms())
    if (std::optional<std::string> name = chromatogram->chromatogramName()) names.push_back(std::move(*name));
  return sortedNames(std::move(names));
}

}  // namespace

// Builds the text from the stored counts alone, without going through the markers. Counts of 2, 12
// and 60 give "2 marker sets, 12 markers with 60 fragments"; the parts for sets and fragments drop
// out when their count is 0.
std::string MolecularMarkerGroup::objectDescription() const {
  const std::int64_t markers = primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkers).value_or(0);
  // A group without markers has an empty description, even if a number of sets is stored.
  if (markers == 0) return {};
  const std::int64_t sets = primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkerSets).value_or(0);
  const std::int64_t fragments = primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkerFragments).value_or(0);
  std::string description;
  if (sets > 0) description += fmt::format("{} marker sets, ", sets);
  description += fmt::format("{} markers", markers);
  if (fragments > 0) description += fmt::format(" with {} fragments", fragments);
  return description;
}

// Markers come first and fragments second, as in "(12 - 60)". Missing counts show as 0, so this
// text is never empty, unlike the longer description.
std::string MolecularMarkerGroup::shortObjectDescription() const {
  return fmt::format("({} - {})", primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkers).value_or(0),
                     primitiveValue<std::optional<std::int64_t>>(Keys::numberOfMarkerFragments).value_or(0));
}

// The functions given to the rows take the group as their argument and capture nothing, so no row
// holds on to this object through its function.
std::vector<PropertyDescriptor> MolecularMarkerGroup::propertiesDescription() {
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::name,
                                           [](MolecularMarkerGroup& group) { return group.objectName(); }));
  // Decided when the list is built: a group without marker sets has no such row at all, while
  // markers and fragments have theirs even when the count is 0.
  if (numberOfMarkerSets().value_or(0) > 0)
    rows.push_back(identificationRow(*this, "No. of Marker Sets: ", [](MolecularMarkerGroup& group) {
      return countText(group.numberOfMarkerSets().value_or(0));
    }));
  rows.push_back(identificationRow(*this, "No. of Molec. Markers: ", [](MolecularMarkerGroup& group) {
    return countText(group.numberOfMarkers().value_or(0));
  }));
  rows.push_back(identificationRow(*this, "No. of Fragments: ", [](MolecularMarkerGroup& group) {
    return countText(group.numberOfMarkerFragments().value_or(0));
  }));
  // The row is left out for a group without chromatograms; otherwise the helper above supplies the
  // sorted names.
  if (!chromatograms().empty())
    rows.push_back(identificationRow(*this, "Chromatograms: ", chromatogramNamesOfMarkerGroup));
  return rows;
}

XMLElement MolecularMarkerGroup::xmlDescription() {
  XMLElement element = namespacedElement(*this, "MolecularMarkerGroup");
  addValueElement(element, "name", name());
  addNumberElement(element, "numberOfMarkers", numberOfMarkers());
  addNumberElement(element, "numberOfFragmentIons", numberOfMarkerFragments());
  // Sets come first and bring their markers with them as nested elements.
  for (const MarkerSet* set : markerSets()) appendMemberElement(element, set->xmlDescription());
  for (const MolecularMarker* marker : molecularMarkers())
    if (marker->markerSets().empty()) appendMemberElement(element, marker->xmlDescription());
  return element;
}

std::vector<std::string> MolecularMarkerGroup::dtdDescription() {
  std::vector<std::string> declarations = {
      "<!ELEMENT MolecularMarkerGroup (name, numberOfMarkers, numberOfFragmentIons, MarkerSet*,MolecularMarker*)*>",
      "<!ELEMENT name (#PCDATA)*>", "<!ELEMENT numberOfMarkers (#PCDATA)*>",
      "<!ELEMENT numberOfFragmentIons (#PCDATA)*>"};
  // The group embeds marker elements, so the declarations of the marker are taken from the marker
  // itself and follow changes made there.
  const std::vector<std::string> markerDeclarations = MolecularMarker::dtdDescription();
  declarations.insert(declarations.end(), markerDeclarations.begin(), markerDeclarations.end());
  return declarations;
}

}  // namespace tessivane
