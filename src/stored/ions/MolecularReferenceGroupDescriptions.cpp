// MolecularReferenceGroup - its copy, the texts and property rows the library shows, and the
// drag pasteboard.
#include <fmt/format.h>

#include "stored/Chromatogram.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/identifications/StoredCopies.h"
#include "stored/spectra/StoredObjectPasteboard.h"

namespace tessivane {

// Copies a group together with its references and supplies the texts, property rows, key
// dependencies and drag data by which it is shown and moved. The description texts are built from
// the number of references, which is why their keys depend on the references, while objectName
// depends on the name. The two pasteboard methods answer for the same pasteboard and type and have
// to change together.
Expected<MolecularReferenceGroup*> MolecularReferenceGroup::objectStoreCopy() {
  Expected<MolecularReferenceGroup*> copy = attributesCopyOf(*this);
  if (!copy) return unexpected(copy.error());
  (*copy)->setName(name().value_or(std::string()) + " copy");
  for (MolecularReference* reference : molecularReferences()) {
    Expected<MolecularReference*> referenceCopy = reference->objectStoreCopy();
    if (!referenceCopy) {
      // One reference that fails to copy discards the new group, so the caller gets a full copy or
      // an error, not a group with some references missing.
      discardUnsavedCopy(**copy);
      return unexpected(referenceCopy.error());
    }
    (*referenceCopy)->setMolecularReferenceGroup(*copy);
  }
  return *copy;
}

std::string MolecularReferenceGroup::objectDescription() const {
  return fmt::format("{} References", numberOfReferences());
}

std::string MolecularReferenceGroup::shortObjectDescription() const { return fmt::format("({})", numberOfReferences()); }

std::vector<PropertyDescriptor> MolecularReferenceGroup::propertiesDescription() {
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::name,
                                           [](MolecularReferenceGroup& group) { return group.objectName(); }));
  rows.push_back(identificationRow(*this, "No. of Molec. References: ",
                                   [](MolecularReferenceGroup& group) { return countText(group.numberOfReferences()); }));
  // A group without chromatograms ends here with two rows.
  if (chromatograms().empty()) return rows;
  rows.push_back(identificationRow(*this, "Chromatograms: ", [](MolecularReferenceGroup& group) {
    std::vector<std::string> names;
    // A chromatogram without a name adds an empty string to the list instead of being skipped.
    for (const Chromatogram* chromatogram : group.chromatograms())
      names.push_back(chromatogram->chromatogramName().value_or(std::string()));
    return sortedNames(std::move(names));
  }));
  return rows;
}

std::span<const std::string_view> MolecularReferenceGroup::keysAffectingValueForKey(std::string_view key) const {
  // The arrays are static because the returned span only points at them and must stay valid after
  // the call.
  static constexpr std::string_view references[] = {Keys::molecularReferences};
  static constexpr std::string_view groupName[] = {Keys::name};
  if (key == "objectDescription" || key == "shortObjectDescription") return references;
  if (key == "objectName") return groupName;
  return StoredObject::keysAffectingValueForKey(key);
}

std::vector<std::string> MolecularReferenceGroup::writableTypesForPasteboard(std::string_view pasteboardName) {
  if (pasteboardName != StoredObjectPasteboard::dragPasteboardName) return {};
  return {std::string(StoredObjectPasteboard::objectStoreObjectsType)};
}

std::optional<Data> MolecularReferenceGroup::pasteboardDataForType(std::string_view pasteboardName,
                                                                   std::string_view type) const {
  // Both the pasteboard and the type must match what writableTypesForPasteboard offers; other
  // requests get no data.
  if (pasteboardName != StoredObjectPasteboard::dragPasteboardName ||
      type != StoredObjectPasteboard::objectStoreObjectsType)
    return std::nullopt;
  return StoredObjectPasteboard::archivedObjectReference(*this);
}

}  // namespace tessivane
