// MolecularMarkerGroupExchange - molecular marker groups in the exchange formats.
#include "exchange/MolecularMarkerGroupExchange.h"

#include <memory>
#include <string>

#include "platform/xml/XMLWriter.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/MarkerFragmentGroupExchange.h"
#include "exchange/MarkerSetExchange.h"
#include "exchange/MolecularMarkerExchange.h"
#include "exchange/MolecularMarkerGroupRuvXMLReader.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/RuvXMLElementWriter.h"
#include "exchange/RuvXMLOutput.h"

namespace tessivane {
namespace {

// Writes a wrapper element around the objects' elements; nothing when there is none.
template <typename Object>
void writeMarkerGroupWrapper(std::string_view elementName, const std::vector<Object*>& objects, RuvXMLOutput& output) {
  if (objects.empty()) return;
  output.writer().startElement(elementName);
  // The objects are written in the order of the vector, each through writeAsXML, so sets and
  // markers go out by their own registered exchange.
  for (Object* object : objects) writeAsXML(*object, output);
  output.writer().endElement();
}

// Divides the group's markers between two wrappers so that none held by a set is repeated directly
// under the group. With markers A, B and C and one set holding A and B, "markerSets" carries the
// set with A and B, and "molecularMarkers" carries only C. If every marker is in a set, the second
// wrapper is left out.
void writeMolecularMarkerGroupElement(ManagedObject& object, RuvXMLOutput& output) {
  auto* group = dynamic_cast<MolecularMarkerGroup*>(&object);
  // An object of another class is written generically, without either wrapper.
  if (group == nullptr) {
    writeGenericAsXML(object, nullptr, output);
    return;
  }
  startObjectElement(ruvXMLElement(*group), output.writer());
  writeMarkerGroupWrapper("markerSets", group->markerSets(), output);
  writeMarkerGroupWrapper("molecularMarkers", markersWithoutMarkerSet(group->molecularMarkers()), output);
  output.endObjectElement();
}

ExchangeEntity molecularMarkerGroupExchangeEntity() {
  const auto groupName = [](ManagedObject& object) {
    auto* group = dynamic_cast<MolecularMarkerGroup*>(&object);
    // A group without a name gives an empty string, the same answer as an object of another class.
    return group != nullptr ? group->name().value_or(std::string()) : std::string();
  };
  const auto kindOfObject = [](ManagedObject&) { return std::string("Molecular Marker Group"); };
  // One key serves both child kinds below. It is taken from MarkerSet, so the marker's to-one
  // relationship to the group must keep the same name as the set's.
  const std::string groupKey(MarkerSet::Keys::molecularMarkerGroup);
  return ExchangeEntity{
      .ruvXMLReading =
          RuvXMLEntityReading{
              .childElements = {{"MarkerSet", "MarkerSet", linkChildToOne(groupKey)},
                                {"MolecularMarker", "MolecularMarker", linkChildToOne(groupKey)}},
              .ownEndSetsObjectStoreMember = true,
              .displayName = groupName,
              .makeReader = [](XMLImporter& importer, ManagedObject& object,
                               const RuvXMLEntityReading& reading) -> std::unique_ptr<RuvXMLEntityReader> {
                return std::make_unique<MolecularMarkerGroupRuvXMLReader>(importer, object, reading);
              }},
      .elementWriter = &writeMolecularMarkerGroupElement,
      .rowProvider = &appendMolecularMarkerGroupRuvTxtRows,
      .exportable = XMLExportable{.objectName = groupName, .kindOfObject = kindOfObject},
  };
}

}  // namespace

// Registers the whole family, so one call covers groups, sets, markers and fragment groups. A
// caller that uses it need not call the other three functions.
void registerMolecularMarkerGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  registerMarkerFragmentGroupExchange(exchange, readers);
  registerMolecularMarkerExchange(exchange, readers);
  registerMarkerSetExchange(exchange, readers);
  exchange.registerEntity("MolecularMarkerGroup", molecularMarkerGroupExchangeEntity());
  // The group is the root of its document, so its line is not linked into a container as the lines
  // of sets and fragment groups are.
  readers.registerReader("MolecularMarkerGroup",
                         std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                             .containment = RuvTxtEntityReader::Containment::root, .skipsUnknownAttributes = true}));
}

void appendMolecularMarkerGroupRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks) {
  // Here the caller's containment is used, while the row functions for sets, markers and fragment
  // groups ignore theirs and fill the cells themselves.
  appendRuvTxtObjectLine(object, nullptr, containment, blocks);
  auto* group = dynamic_cast<MolecularMarkerGroup*>(&object);
  if (group == nullptr) return;
  // Each set writes its own markers, so a marker held by two sets appears twice, with its fragment
  // lines both times.
  for (MarkerSet* set : group->markerSets()) appendMarkerSetRuvTxtRows(*set, RuvTxtContainment{}, blocks);
  for (MolecularMarker* marker : markersWithoutMarkerSet(group->molecularMarkers()))
    appendMolecularMarkerRuvTxtRows(*marker, RuvTxtContainment{}, blocks);
}

// Keeps the order of the input and copies pointers only, so the markers stay owned where they
// were. The test is the one by which appendMolecularMarkerRuvTxtRows picks the Container cell; the
// two must agree, or a marker written directly under the group would name a set as its holder.
std::vector<MolecularMarker*> markersWithoutMarkerSet(const std::vector<MolecularMarker*>& markers) {
  std::vector<MolecularMarker*> setless;
  for (MolecularMarker* marker : markers)
    if (marker->markerSets().empty()) setless.push_back(marker);
  return setless;
}

}  // namespace tessivane
