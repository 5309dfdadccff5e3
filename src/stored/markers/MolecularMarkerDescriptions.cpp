// MolecularMarker - its XML description, as the exports of its marker group and sets embed it.
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "stored/MolecularMarker.h"
#include "stored/markers/MarkerXMLValues.h"

namespace tessivane {

XMLElement namespacedMarkerElement(const ManagedObject& object, std::string name) {
  XMLElement element(std::move(name));
  if (const std::optional<ProcessServices> services = ProcessServices::of(object.managedObjectContext()))
    element.setAttribute("xmlns", std::string(services->delegate().xmlNameSpaceURI()));
  return element;
}

XMLElement MolecularMarker::xmlDescription() const {
  XMLElement element = namespacedMarkerElement(*this, "MolecularMarker");
  addMarkerValueElement(element, "name", name());
  addMarkerValueElement(element, "info", info());
  addMarkerNumberElement(element, "mzValue", mzValue());
  addMarkerNumberElement(element, "elutionTime", elutionTime());
  addMarkerNumberElement(element, "elutionTimeMeasured", elutionTimeMeasured());
  const std::vector<double> fragmentMZs = fragmentIonMZValues();
  addMarkerNumberElement(element, "numberOfFragmentIons", std::optional<std::size_t>(fragmentMZs.size()));
  for (double mz : fragmentMZs) addMarkerNumberElement(element, "fragmentIonMZ", std::optional<double>(mz));
  return element;
}

}  // namespace tessivane
