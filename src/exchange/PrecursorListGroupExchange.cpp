// PrecursorListGroupExchange - precursor list groups in the exchange formats.
#include "exchange/PrecursorListGroupExchange.h"

#include <memory>
#include <string>

#include "platform/xml/XMLWriter.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/MarkerFragmentGroupExchange.h"
#include "exchange/PrecursorListExchange.h"
#include "exchange/PrecursorListGroupRuvTxtReader.h"
#include "exchange/RuvTxtAttributeRows.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/RuvXMLElementWriter.h"
#include "exchange/RuvXMLOutput.h"

namespace tessivane {
namespace {

// Carries a precursor list group and the objects below it through both exchange formats. On
// writing, the element writer and the row provider each go from the group to its marker fragment
// group and then to its precursor lists, calling the writers of those entities. On reading ruvXML,
// the children are linked to the group through their own relationship. The functions are gathered
// in one ExchangeEntity, which registerPrecursorListGroupExchange stores in the registry beside
// the group's ruvTxt reader.
constexpr std::string_view precursorListGroupEntityName = "PrecursorListGroup";

void writePrecursorListGroupElement(ManagedObject& object, RuvXMLOutput& output) {
  auto* group = dynamic_cast<PrecursorListGroup*>(&object);
  if (group == nullptr) {
    // An object of another class is written with the generic element alone, without the child
    // elements below.
    writeGenericAsXML(object, nullptr, output);
    return;
  }
  // The element stays open until endObjectElement, so all that is written in between becomes its
  // content.
  startObjectElement(ruvXMLElement(*group), output.writer());
  if (MarkerFragmentGroup* fragments = group->markerFragmentGroup()) writeAsXML(*fragments, output);
  const std::vector<PrecursorList*> lists = group->precursorLists();
  // The fragment group sits directly in the group's element, but the lists share a wrapper
  // element, which is left out when there are none.
  if (!lists.empty()) {
    output.writer().startElement(PrecursorListGroup::Keys::precursorLists);
    for (PrecursorList* list : lists) writeAsXML(*list, output);
    output.writer().endElement();
  }
  output.endObjectElement();
}

// The chromatogram column after the group's attribute cells.
void appendPrecursorListGroupChromatogramCell(ManagedObject& object, RuvTxtAttributeRows& rows) {
  auto* group = dynamic_cast<PrecursorListGroup*>(&object);
  const Chromatogram* chromatogram = group != nullptr ? group->chromatogram() : nullptr;
  // Without a chromatogram no cell is appended, so the column is missing from this row's header
  // instead of standing there empty.
  if (chromatogram != nullptr)
    rows.appendCell(precursorListGroupChromatogramColumn, chromatogram->objectID().uriRepresentation());
}

void appendPrecursorListGroupRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  // A local entity that holds only the extra cell hook. It lives until this function returns, so
  // its address is good for the call below and no longer.
  const ExchangeEntity chromatogramCell{.extraRuvTxtCells = &appendPrecursorListGroupChromatogramCell};
  // The containment is empty because the group is the root of its document and has no container to
  // name.
  appendRuvTxtObjectLine(object, &chromatogramCell, RuvTxtContainment{}, blocks);
  auto* group = dynamic_cast<PrecursorListGroup*>(&object);
  if (group == nullptr) return;
  if (MarkerFragmentGroup* fragments = group->markerFragmentGroup())
    appendMarkerFragmentGroupRuvTxtRows(*fragments, RuvTxtContainment{}, blocks);
  const std::vector<PrecursorList*> lists = group->precursorLists();
  // Besides skipping the header, this return guards lists.front() below, which needs at least one
  // list.
  if (lists.empty()) return;
  // The lists' columns before their candidates' columns.
  blocks.mergeHeaderRow(ruvTxtHeaderRow(lists.front()->entity()), exchangeEntityName(lists.front()->entity()));
  for (PrecursorList* list : lists) appendPrecursorListRuvTxtRows(*list, RuvTxtContainment{}, blocks);
}

ExchangeEntity precursorListGroupExchangeEntity() {
  // Used twice below, as the display name on reading and as the object name on export. An object
  // of another class gives an empty name.
  const auto groupName = [](ManagedObject& object) {
    auto* group = dynamic_cast<PrecursorListGroup*>(&object);
    return group != nullptr ? group->objectName() : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* group = dynamic_cast<PrecursorListGroup*>(&object);
    return group != nullptr ? group->kindOfObject() : std::string();
  };
  // Both child links name the child's to-one precursorListGroup relationship, so the link is made
  // from the child and not by filling the group's collection.
  return ExchangeEntity{
      .ruvXMLReading =
          RuvXMLEntityReading{
              .childElements = {{"MarkerFragmentGroup", "MarkerFragmentGroup",
                                 linkChildToOne(std::string(MarkerFragmentGroup::Keys::precursorListGroup))},
                                {"PrecursorList", "PrecursorList",
                                 linkChildToOne(std::string(PrecursorList::Keys::precursorListGroup))}},
              .ownEndSetsObjectStoreMember = true,
              .displayName = groupName},
      .elementWriter = &writePrecursorListGroupElement,
      .rowProvider = &appendPrecursorListGroupRuvTxtRows,
      .exportable = XMLExportable{.objectName = groupName, .kindOfObject = kindOfObject},
  };
}

}  // namespace

void registerPrecursorListGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers,
                                        AttributeTextSetters& setters) {
  // The group's writers delegate to these two entities, so they are registered along with it.
  // setters is passed on to the list exchange only, which adds the restore of the archived
  // candidates.
  registerMarkerFragmentGroupExchange(exchange, readers);
  registerPrecursorListExchange(exchange, readers, setters);
  exchange.registerEntity(std::string(precursorListGroupEntityName), precursorListGroupExchangeEntity());
  readers.registerReader(std::string(precursorListGroupEntityName),
                         std::make_shared<const PrecursorListGroupRuvTxtReader>());
}

}  // namespace tessivane
