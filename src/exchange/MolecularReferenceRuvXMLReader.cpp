// MolecularReferenceRuvXMLReader - a molecular reference's element.
#include "exchange/MolecularReferenceRuvXMLReader.h"

#include <any>

#include "stored/MolecularReference.h"
#include "exchange/MolecularReferenceExchange.h"

namespace tessivane {

// The residue and the colour are checked only here, once the reference's whole element is in. An
// object of another type goes straight to the generic end of element.
void MolecularReferenceRuvXMLReader::endOwnElement(XMLParser& parser) {
  if (auto* reference = dynamic_cast<MolecularReference*>(&object())) {
    if (reference->residueBasedUpon() && molecularReferenceResidue(*reference) == nullptr)
      reference->setResidueBasedUpon(std::nullopt);
    // Read by key to reach the raw archive bytes. When the read fails or the value holds no
    // ArchivedBytes, the pointer stays null and the colour is left alone.
    Expected<PropertyValue> color = reference->valueForKey(MolecularReference::Keys::color);
    const auto* value = color ? std::get_if<std::any>(&*color) : nullptr;
    const auto* archived = value != nullptr ? std::any_cast<ArchivedBytes>(value) : nullptr;
    if (archived != nullptr && !Color::fromArchivedData(archived->bytes))
      reference->setColor(Color::named(NamedColor::textColor));
  }
  RuvXMLEntityReader::endOwnElement(parser);
}

}  // namespace tessivane
