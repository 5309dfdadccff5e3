// MolecularMarker - its XML description, as the exports of its marker group and sets embed it.
#include "stored/MolecularMarker.h"
#include "stored/StoredObjectXML.h"

namespace tessivane {

// The element order is fixed by the order of these calls. Marker sets and the marker group embed
// the result as it is, so a change here shows in both exports.
XMLElement MolecularMarker::xmlDescription() const {
  XMLElement element = namespacedElement(*this, "MolecularMarker");
  addValueElement(element, "name", name());
  addValueElement(element, "info", info());
  addNumberElement(element, "mzValue", mzValue());
  addNumberElement(element, "elutionTime", elutionTime());
  addNumberElement(element, "elutionTimeMeasured", elutionTimeMeasured());
  // Fetched once, so that the number written below and the elements after it come from the same
  // list: three fragments give a count of 3 and three fragmentIonMZ elements. A marker without a
  // fragment group gives a count of 0 and none of them.
  const std::vector<double> fragmentMZs = fragmentIonMZValues();
  addNumberElement(element, "numberOfFragmentIons", std::optional<std::size_t>(fragmentMZs.size()));
  for (double mz : fragmentMZs) addNumberElement(element, "fragmentIonMZ", std::optional<double>(mz));
  return element;
}

std::vector<std::string> MolecularMarker::dtdDescription() {
  return {"<!ELEMENT MolecularMarker (name, info, mzValue,numberOfFragmentIons,fragmentIonMZ?)*>",
          "<!ELEMENT mzValue (#PCDATA)*>",
          "<!ELEMENT elutionTime (#PCDATA)*>",
          "<!ELEMENT elutionTimeMeasured (#PCDATA)*>",
          "<!ELEMENT name (#PCDATA)*>",
          "<!ELEMENT numberOfFragmentIons (#PCDATA)*>",
          "<!ELEMENT fragmentIonMZ (#PCDATA)*>"};
}

}  // namespace tessivane
