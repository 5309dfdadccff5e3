// ProteinGroupExchange - protein groups with their proteins and peptides.
#include "exchange/ProteinGroupExchange.h"

#include <memory>

#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtReaderRegistry.h"

namespace tessivane {
namespace {

// Describes protein groups and proteins to the exchange registry as plain data, without writer
// functions of their own. Each of the two levels names the relationship that leads down to its
// children for writing and the child's to-one relationship for linking on reading, which gives the
// chain from group to proteins to peptides. registerProteinGroupExchange stores both descriptions
// and adds the ruvTxt reader for proteins.
constexpr std::string_view proteinEntityName = "Protein";

ExchangeEntity proteinGroupExchangeEntity() {
  // Answers an empty string for an object of another class, as kindOfObject does.
  const auto groupName = [](ManagedObject& object) {
    auto* group = dynamic_cast<ProteinGroup*>(&object);
    return group != nullptr ? group->objectName() : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* group = dynamic_cast<ProteinGroup*>(&object);
    return group != nullptr ? group->kindOfObject() : std::string();
  };
  // Only this level sets ownEndSetsObjectStoreMember and exportable, as the group is the outermost
  // object of the chain.
  return ExchangeEntity{
      .ruvXMLContainers = {{.relationship = std::string(ProteinGroup::Keys::proteins), .elementName = "proteins"}},
      .ruvXMLReading =
          RuvXMLEntityReading{.childElements = {{.elementName = std::string(proteinEntityName),
                                                 .entityName = std::string(proteinEntityName),
                                                 .link = linkChildToOne(std::string(Protein::Keys::proteinGroup))}},
                              .ownEndSetsObjectStoreMember = true},
      .ruvTxtRelationships = {std::string(ProteinGroup::Keys::proteins)},
      .exportable = XMLExportable{.objectName = groupName, .kindOfObject = kindOfObject},
  };
}

// The same pattern one level down: peptides are written from the protein's relationship and linked
// back through Peptide's protein key.
ExchangeEntity proteinExchangeEntity() {
  return ExchangeEntity{
      .ruvXMLContainers = {{.relationship = std::string(Protein::Keys::peptides), .elementName = "peptides"}},
      .ruvXMLReading =
          RuvXMLEntityReading{.childElements = {{.elementName = std::string(Peptide::entityName),
                                                 .entityName = std::string(Peptide::entityName),
                                                 .link = linkChildToOne(std::string(Peptide::Keys::protein))}}},
      .ruvTxtRelationships = {std::string(Protein::Keys::peptides)},
  };
}

}  // namespace

void registerProteinGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity(std::string(ProteinGroup::entityName), proteinGroupExchangeEntity());
  exchange.registerEntity(std::string(proteinEntityName), proteinExchangeEntity());
  // A protein stays on the container stack until the next Protein line. With lines for protein A,
  // its peptides and protein B, A is on top while its peptides are read and is popped before B is
  // linked, so B joins the group and not A.
  readers.registerReader(std::string(proteinEntityName),
                         std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                             .containment = RuvTxtEntityReader::Containment::linkedAndPushed,
                             .popsWhenNextObjectIs = {std::string(proteinEntityName)}}));
}

}  // namespace tessivane
