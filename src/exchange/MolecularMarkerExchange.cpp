// MolecularMarkerExchange - molecular markers in the exchange formats.
#include "exchange/MolecularMarkerExchange.h"

#include <memory>
#include <string>

#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/MarkerFragmentGroupExchange.h"
#include "exchange/MolecularMarkerRuvTxtReader.h"
#include "exchange/MolecularMarkerRuvXMLReader.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/RuvXMLElementWriter.h"
#include "exchange/RuvXMLOutput.h"

namespace tessivane {
namespace {

// Writes and registers molecular markers together with their fragment group, which in both formats
// comes after the marker's own data. In ruvXML the group's element is nested inside the marker's
// and is linked back through the childElements table. In ruvTxt the group's lines follow the
// marker's line, whose Container cell depends on whether the marker is in a set. An object of
// another class falls back to generic output without a fragment group.
void writeMolecularMarkerElement(ManagedObject& object, RuvXMLOutput& output) {
  auto* marker = dynamic_cast<MolecularMarker*>(&object);
  if (marker == nullptr) {
    writeGenericAsXML(object, nullptr, output);
    return;
  }
  startObjectElement(ruvXMLElement(*marker), output.writer());
  // Has to come before endObjectElement: only an element nested in the marker's is a child that
  // the reading table can link to it.
  if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup()) writeAsXML(*fragments, output);
  output.endObjectElement();
}

// The link is made from the child's side, by the fragment group's own to-one relationship to the
// marker, so one key is enough and no linking function is needed as for marker sets.
ExchangeEntity molecularMarkerExchangeEntity() {
  return ExchangeEntity{
      .ruvXMLReading =
          RuvXMLEntityReading{
              .childElements = {{"MarkerFragmentGroup", "MarkerFragmentGroup",
                                 linkChildToOne(std::string(MarkerFragmentGroup::Keys::molecularMarker))}},
              .makeReader = [](XMLImporter& importer, ManagedObject& object,
                               const RuvXMLEntityReading& reading) -> std::unique_ptr<RuvXMLEntityReader> {
                return std::make_unique<MolecularMarkerRuvXMLReader>(importer, object, reading);
              }},
      .elementWriter = &writeMolecularMarkerElement,
      .rowProvider = &appendMolecularMarkerRuvTxtRows,
  };
}

}  // namespace

void registerMolecularMarkerExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity("MolecularMarker", molecularMarkerExchangeEntity());
  readers.registerReader("MolecularMarker", std::make_shared<const MolecularMarkerRuvTxtReader>());
}

void appendMolecularMarkerRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  auto* marker = dynamic_cast<MolecularMarker*>(&object);
  if (marker == nullptr) {
    appendRuvTxtObjectLine(object, nullptr, RuvTxtContainment{}, blocks);
    return;
  }
  // The cell tells the kind of holder, not which one. A marker in sets A and B is written once
  // below each with the same "MarkerSet" cell, so its place after the set's line is what tells the
  // two apart.
  const std::string_view container = marker->markerSets().empty() ? "MolecularMarkerGroup" : "MarkerSet";
  // The set and the group hold their markers by relationships of one name.
  appendRuvTxtObjectLine(object, nullptr, RuvTxtContainment{container, MarkerSet::Keys::molecularMarkers}, blocks);
  // These lines must directly follow the marker's line, as the fragment group is linked into the
  // container on top of the stack when it is read.
  if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup())
    appendMarkerFragmentGroupRuvTxtRows(*fragments, RuvTxtContainment{}, blocks);
}

}  // namespace tessivane
