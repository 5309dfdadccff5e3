// MarkerFragmentGroupExchange - marker fragment groups in the exchange formats.
#include "exchange/MarkerFragmentGroupExchange.h"

#include <memory>
#include <string>

#include "stored/MarkerFragmentGroup.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/MarkerFragmentGroupRuvTxtReader.h"
#include "exchange/MarkerFragmentGroupRuvXMLReader.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"

namespace tessivane {
namespace {

// Plugs marker fragment groups into both exchange formats and writes their ruvTxt lines.
// Registration files a table of callbacks and a ruvTxt reader under the same entity name. The
// callbacks receive a plain ManagedObject and cast it themselves, answering an empty string when
// it is of another class. The row writer puts out the group's line first and the fragment lines
// right after it, the order on which the ruvTxt reader depends.
constexpr std::string_view fragmentGroupEntityName = "MarkerFragmentGroup";

// The Container cell of a group's line: what holds it, the marker before the precursor list group.
std::string_view fragmentGroupContainerName(const MarkerFragmentGroup& group) {
  if (group.molecularMarker() != nullptr) return "MolecularMarker";
  if (group.precursorListGroup() != nullptr) return "PrecursorListGroup";
  return "";
}

// groupName is used twice, as the display name while reading and as the object name on export, so
// a change to it shows in both places.
ExchangeEntity markerFragmentGroupExchangeEntity() {
  const auto groupName = [](ManagedObject& object) {
    auto* group = dynamic_cast<MarkerFragmentGroup*>(&object);
    return group != nullptr ? group->objectName() : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* group = dynamic_cast<MarkerFragmentGroup*>(&object);
    return group != nullptr ? group->kindOfObject() : std::string();
  };
  return ExchangeEntity{
      .ruvXMLReading =
          RuvXMLEntityReading{
              .displayName = groupName,
              .makeReader = [](XMLImporter& importer, ManagedObject& object,
                               const RuvXMLEntityReading& reading) -> std::unique_ptr<RuvXMLEntityReader> {
                return std::make_unique<MarkerFragmentGroupRuvXMLReader>(importer, object, reading);
              }},
      .rowProvider = &appendMarkerFragmentGroupRuvTxtRows,
      .exportable = XMLExportable{.objectName = groupName, .kindOfObject = kindOfObject},
  };
}

}  // namespace

void registerMarkerFragmentGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity(std::string(fragmentGroupEntityName), markerFragmentGroupExchangeEntity());
  // The reader is shared and const, so it can keep nothing between documents; what it learns while
  // reading has to live in locals or in the importer.
  readers.registerReader(std::string(fragmentGroupEntityName),
                         std::make_shared<const MarkerFragmentGroupRuvTxtReader>());
}

void appendMarkerFragmentGroupRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  auto* group = dynamic_cast<MarkerFragmentGroup*>(&object);
  // An object of another class still gets its generic line, with empty Container and Relationship
  // cells, but no fragment lines.
  if (group == nullptr) {
    appendRuvTxtObjectLine(object, nullptr, RuvTxtContainment{}, blocks);
    return;
  }
  // The relationship of a marker and of a precursor list group that holds the group.
  appendRuvTxtObjectLine(object, nullptr, RuvTxtContainment{fragmentGroupContainerName(*group), "markerFragmentGroup"},
                         blocks);
  const MarkerFragmentSet& fragments = group->fragmentList();
  // Leaving before mergeHeaderRow means that a group without fragments asks for no m/z column.
  if (fragments.empty()) return;
  blocks.mergeHeaderRow(markerFragmentMzColumn, markerFragmentRowName);
  for (const std::shared_ptr<MarkerFragment>& fragment : fragments) {
    // One call for each fragment, also when two have the same m/z. Only the m/z is passed on,
    // which is why the reader has to make new ids.
    blocks.appendLine(markerFragmentRowName, fragmentGroupEntityName, MarkerFragmentGroup::Keys::markerFragments,
                      markerFragmentRowName, markerFragmentMzColumn, exchangeNumberText(fragment->mzValue()));
  }
}

}  // namespace tessivane
