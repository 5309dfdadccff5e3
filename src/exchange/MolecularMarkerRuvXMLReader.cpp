// MolecularMarkerRuvXMLReader - a molecular marker's element.
#include "exchange/MolecularMarkerRuvXMLReader.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "platform/core/Uuid.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/xml/XMLParser.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/markers/MarkerFragment.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/XMLImporter.h"

namespace tessivane {

void MolecularMarkerRuvXMLReader::endElement(XMLParser& parser, std::string_view name) {
  if (name == fragmentElementName && importer().readCharacters()) {
    // A fragment's m/z is a finite number above 0; any other text makes no fragment.
    const std::optional<double> mz = parseExchangeNumber(importer().valueString());
    if (mz && *mz > 0.0 && std::isfinite(*mz)) fragmentMZs_.push_back(*mz);
  }
  RuvXMLEntityReader::endElement(parser, name);  // no attribute of that name: the text is dropped there
}

void MolecularMarkerRuvXMLReader::endOwnElement(XMLParser& parser) {
  auto* marker = dynamic_cast<MolecularMarker*>(&object());
  ManagedObjectContext* context = marker != nullptr ? marker->managedObjectContext() : nullptr;
  if (context != nullptr && !fragmentMZs_.empty() && marker->markerFragmentGroup() == nullptr) {
    Expected<MarkerFragmentGroup*> made = context->insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    if (!made) {
      parser.abortParsing(made.error().withContext(fmt::format("the fragments of the marker \"{}\"", marker->name().value_or(""))));
      return;
    }
    (*made)->setMolecularMarker(marker);
    // The fragments name their group by its object ID, which is permanent from the insertion on.
    MarkerFragmentSet fragments;
    for (double mz : fragmentMZs_)
      fragments.push_back(std::make_shared<MarkerFragment>(mz, context, Uuid::random(), (*made)->objectID()));
    (*made)->addMarkerFragments(fragments);
  }
  fragmentMZs_.clear();
  RuvXMLEntityReader::endOwnElement(parser);  // may destroy this reader once the call has returned
}

}  // namespace tessivane
