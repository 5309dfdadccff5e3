// MolecularReferenceGroupExchange - molecular reference groups with their references.
#include "exchange/MolecularReferenceGroupExchange.h"

#include <memory>
#include <string>

#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/MolecularReferenceExchange.h"
#include "exchange/MolecularReferenceRuvTxtReader.h"
#include "exchange/MolecularReferenceRuvXMLReader.h"
#include "exchange/RuvTxtReaderRegistry.h"

namespace tessivane {
namespace {

// A new reference starts out based upon the library's first residue; read from a document, it is
// based upon the residue the document gives, none when it gives none.
Expected<void> linkReferenceToGroup(ManagedObject& container, ManagedObject& child) {
  // Both casts are checked before anything changes, so a wrong pairing returns an error and leaves
  // both objects as they were.
  auto* group = dynamic_cast<MolecularReferenceGroup*>(&container);
  auto* reference = dynamic_cast<MolecularReference*>(&child);
  if (group == nullptr || reference == nullptr)
    return unexpected(Error::invalidArgument("a molecular reference is read inside a molecular reference group only"));
  reference->setMolecularReferenceGroup(group);
  // Clears the residue a new reference starts with. Linking must therefore come before the
  // element's own residue is restored, or that one would be lost.
  reference->setResidueBasedUpon(std::nullopt);
  return {};
}

// Describes the group by data and small functions, which the generic code calls with a plain
// ManagedObject; for an object of another type they answer an empty string. The same name function
// serves the reader's display name and the export.
ExchangeEntity molecularReferenceGroupExchangeEntity() {
  const auto groupName = [](ManagedObject& object) {
    auto* group = dynamic_cast<MolecularReferenceGroup*>(&object);
    return group != nullptr ? group->objectName() : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* group = dynamic_cast<MolecularReferenceGroup*>(&object);
    return group != nullptr ? group->kindOfObject() : std::string();
  };
  // One key names the relationship, its wrapper element in ruvXML and the relationship followed in
  // ruvTxt, so the three stay equal if the key changes.
  const std::string references(MolecularReferenceGroup::Keys::molecularReferences);
  return ExchangeEntity{
      .ruvXMLContainers = {{.relationship = references, .elementName = references}},
      .ruvXMLReading = RuvXMLEntityReading{.childElements = {{.elementName = "MolecularReference",
                                                              .entityName = "MolecularReference",
                                                              .link = &linkReferenceToGroup}},
                                           .ownEndSetsObjectStoreMember = true,
                                           .displayName = groupName},
      .ruvTxtRelationships = {references},
      .exportable = XMLExportable{.objectName = groupName, .kindOfObject = kindOfObject},
  };
}

// A reference has no containers of its own here. It differs from the generic handling in two
// places: its own ruvXML reader and its own provider of the ruvTxt line.
ExchangeEntity molecularReferenceExchangeEntity() {
  return ExchangeEntity{
      .ruvXMLReading =
          RuvXMLEntityReading{
              .makeReader = [](XMLImporter& importer, ManagedObject& object,
                               const RuvXMLEntityReading& reading) -> std::unique_ptr<RuvXMLEntityReader> {
                // Each call makes a new reader bound to one object and passes the entity's reading
                // description on to it.
                return std::make_unique<MolecularReferenceRuvXMLReader>(importer, object, reading);
              }},
      .rowProvider = &appendMolecularReferenceRuvTxtRows,
  };
}

}  // namespace

// The names given here must equal the entity names used in the documents and in the child element
// above. The one ruvTxt reader is shared and const, so it can keep no state from line to line.
void registerMolecularReferenceGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity("MolecularReferenceGroup", molecularReferenceGroupExchangeEntity());
  exchange.registerEntity("MolecularReference", molecularReferenceExchangeEntity());
  readers.registerReader("MolecularReference", std::make_shared<const MolecularReferenceRuvTxtReader>());
}

}  // namespace tessivane
