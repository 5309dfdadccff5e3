// IonGroupExchange - ion groups and normalised ion groups in the exchange formats.
#include "exchange/IonGroupExchange.h"

#include <memory>

#include "stored/IonGroup.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/IonGroupRuvTxtReader.h"
#include "exchange/IonGroupRuvXMLReader.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"
#include "exchange/RuvTxtValueRowWriter.h"

namespace tessivane {
namespace {

// Builds the exchange entry that plain and normalised ion groups share, and writes their ruvTxt
// lines. The two entries differ only in the flag passed here, which is false for "IonGroup" and
// true for "NormIonGroup". Their ruvTxt readers come from one class, each set up with the ion
// lines it has to expect. The name and kind callbacks answer an empty text for an object that is
// no ion group.
ExchangeEntity ionGroupExchangeEntity(bool ownEndListsGroup) {
  const auto ionGroupName = [](ManagedObject& object) {
    auto* group = dynamic_cast<IonGroup*>(&object);
    return group != nullptr ? group->objectName() : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* group = dynamic_cast<IonGroup*>(&object);
    return group != nullptr ? group->kindOfObject() : std::string();
  };
  return ExchangeEntity{
      .ruvXMLReading =
          RuvXMLEntityReading{
              .ownEndSetsObjectStoreMember = ownEndListsGroup,
              .displayName = ionGroupName,
              .makeReader = [](XMLImporter& importer, ManagedObject& object,
                               const RuvXMLEntityReading& reading) -> std::unique_ptr<RuvXMLEntityReader> {
                return std::make_unique<IonGroupRuvXMLReader>(importer, object, reading);
              }},
      .rowProvider = &appendIonGroupRuvTxtRows,
      .exportable = XMLExportable{.objectName = ionGroupName, .kindOfObject = kindOfObject},
  };
}

}  // namespace

void registerIonGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity("IonGroup", ionGroupExchangeEntity(false));
  exchange.registerEntity("NormIonGroup", ionGroupExchangeEntity(true));
  readers.registerReader("IonGroup",
                         std::make_shared<const IonGroupRuvTxtReader>(IonGroupRuvTxtReader::chromatographicIonLines()));
  readers.registerReader("NormIonGroup",
                         std::make_shared<const IonGroupRuvTxtReader>(IonGroupRuvTxtReader::normIonLines()));
}

// The object's own line is written before its type is checked, so an object that is no ion group
// still gets that line, but no value rows.
void appendIonGroupRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks) {
  appendRuvTxtObjectLine(object, nullptr, containment, blocks);
  auto* group = dynamic_cast<IonGroup*>(&object);
  if (group == nullptr) return;
  const ChromatographicIonSet& ions = group->ionSet();
  // A group without ions adds no ion columns to the header; the return also protects front()
  // below, which needs at least one ion.
  if (ions.empty()) return;
  // The ions' columns follow the group's, ahead of any a later line brings.
  const ChromatographicIon::TextRows first = ions.front()->attributesAsTxt();
  // The header is taken from the first ion alone and merged once, before any ion row is written.
  blocks.mergeHeaderRow(first.headerRow, first.entityName);
  RuvTxtValueRowWriter writer(blocks);
  for (const std::shared_ptr<ChromatographicIon>& ion : ions) writer.appendValueRow(ion->ruvTxtRow(writer));
}

}  // namespace tessivane
