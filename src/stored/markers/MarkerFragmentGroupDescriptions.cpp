// MarkerFragmentGroup - its copy and the texts and property rows the library shows.
#include <fmt/format.h>

#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {
namespace {

// Supplies the texts and rows that describe a fragment group, and makes its copy. The texts come
// from the fragment count, while the rows follow the relationships from the group to its marker,
// the marker's group and the chromatograms there. Where that chain ends early, the later rows are
// left out and the names come back empty.
std::vector<std::string> chromatogramNamesOfFragmentGroup(const MarkerFragmentGroup& group) {
  MolecularMarker* marker = group.molecularMarker();
  MolecularMarkerGroup* markers = marker != nullptr ? marker->molecularMarkerGroup() : nullptr;
  if (markers == nullptr) return {};
  std::vector<std::string> names;
  for (Chromatogram* chromatogram : markers->chromatograms())
    if (std::optional<std::string> name = chromatogram->chromatogramName()) names.push_back(std::move(*name));
  return sortedNames(std::move(names));
}

}  // namespace

// The copy gets fragment objects of its own (same ids, m/z and times), so that edits made through
// the copy never reach the source group's set or quantities.
Expected<MarkerFragmentGroup*> MarkerFragmentGroup::objectStoreCopy() {
  // Pending changes go into the attribute first, so that it agrees with the set before the
  // attributes are copied.
  archiveIfStale();
  Expected<MarkerFragmentGroup*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  (*copy)->setName(name().value_or(std::string()) + " copy");
  // A missing set stays missing in the copy and does not become an empty one. setMarkerFragments
  // also stamps the new fragments with the copy's context and group ID, so exactCopy's results
  // need no further setup here.
  if (std::optional<MarkerFragmentSet> fragments = markerFragments()) {
    MarkerFragmentSet copied;
    copied.reserve(fragments->size());
    for (const std::shared_ptr<MarkerFragment>& fragment : *fragments) copied.push_back(fragment->exactCopy());
    (*copy)->setMarkerFragments(std::move(copied));
  } else {
    (*copy)->setMarkerFragments(std::nullopt);
  }
  return *copy;
}

std::string MarkerFragmentGroup::objectDescription() const {
  return fmt::format("{} Fragment Ions", numberOfFragments());
}

std::string MarkerFragmentGroup::shortObjectDescription() const { return fmt::format("{}", numberOfFragments()); }

std::vector<PropertyDescriptor> MarkerFragmentGroup::propertiesDescription() {
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::name,
                                           [](MarkerFragmentGroup& group) { return group.objectName(); }));
  rows.push_back(identificationRow(*this, "No. of Fragments: ", [](MarkerFragmentGroup& group) {
    return fmt::format("{}", group.numberOfFragments());
  }));
  MolecularMarker* marker = molecularMarker();
  if (marker == nullptr) return rows;
  // The row's function asks the group it is given for the marker instead of capturing the pointer
  // above, and gives an empty text if there is none by then.
  rows.push_back(identificationRow(*this, "Molecular Marker: ", [](MarkerFragmentGroup& group) {
    MolecularMarker* owner = group.molecularMarker();
    return owner != nullptr ? owner->name().value_or(std::string()) : std::string();
  }));
  MolecularMarkerGroup* markers = marker->molecularMarkerGroup();
  if (markers == nullptr || markers->chromatograms().empty()) return rows;
  rows.push_back(identificationRow(*this, "Chromatograms: ", chromatogramNamesOfFragmentGroup));
  return rows;
}

}  // namespace tessivane
