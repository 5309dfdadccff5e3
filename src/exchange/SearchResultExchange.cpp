// SearchResultExchange - database search results with their protein and peptide identifications.
#include "exchange/SearchResultExchange.h"

#include <memory>

#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/PeptideIDExchange.h"
#include "exchange/PeptideIDRuvTxtReader.h"
#include "exchange/ProteinIDRuvTxtReader.h"
#include "exchange/RuvTxtReaderRegistry.h"

namespace tessivane {
namespace {

// A new peptide identification belongs to its protein identification and to that one's result.
Expected<void> linkPeptideIDToProteinID(ManagedObject& container, ManagedObject& child) {
  auto* protein = dynamic_cast<ProteinID*>(&container);
  auto* peptide = dynamic_cast<PeptideID*>(&child);
  // A cast to the wrong class yields nullptr, so both are checked together before either object is
  // changed.
  if (protein == nullptr || peptide == nullptr)
    return unexpected(Error::invalidArgument("a peptide identification is read inside a protein identification only"));
  // The link to the protein identification can fail, so it is made first. On an error the function
  // returns with the peptide identification's search result still untouched.
  if (Expected<void> added = peptide->mutableProteinID().insert(protein); !added) return added;
  // Copies whatever search result the protein identification has at this moment. The protein
  // identification must therefore be linked to its result before its peptide identifications are
  // linked, or they are given none.
  peptide->setDatabaseSearchResult(protein->databaseSearchResult());
  return {};
}

// The same relationship, "proteinID", drives the writing of both formats: as the container
// "proteinIDs" in ruvXML and as the nested lines in ruvTxt. Reading needs only the to-one side set
// on each child, which linkChildToOne does from the key.
ExchangeEntity databaseSearchResultExchangeEntity() {
  // Serves both as the display name while reading and as the name of the exported document, so the
  // two cannot drift apart. An object of another class gets an empty name.
  const auto resultName = [](ManagedObject& object) {
    auto* result = dynamic_cast<DatabaseSearchResult*>(&object);
    return result != nullptr ? result->objectName() : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* result = dynamic_cast<DatabaseSearchResult*>(&object);
    return result != nullptr ? result->kindOfObject() : std::string();
  };
  return ExchangeEntity{
      .ruvXMLContainers = {{.relationship = "proteinID", .elementName = "proteinIDs"}},
      .ruvXMLReading =
          RuvXMLEntityReading{
              .childElements = {{.elementName = "ProteinID",
                                 .entityName = std::string(ProteinID::entityName),
                                 .link = linkChildToOne(std::string(ProteinID::Keys::databaseSearchResult))}},
              .displayName = resultName},
      .ruvTxtRelationships = {"proteinID"},
      .exportable = XMLExportable{.objectName = resultName, .kindOfObject = kindOfObject},
  };
}

// Unlike the search result's children, a peptide identification needs two relationships set, so a
// function of its own does the linking instead of linkChildToOne. With no exportable entry, a
// protein identification is not declared as a document of its own.
ExchangeEntity proteinIDExchangeEntity() {
  return ExchangeEntity{
      .ruvXMLContainers = {{.relationship = "peptideID", .elementName = "peptideIDs"}},
      .ruvXMLReading = RuvXMLEntityReading{.childElements = {{.elementName = "PeptideID",
                                                              .entityName = std::string(PeptideID::entityName),
                                                              .link = &linkPeptideIDToProteinID}}},
      .ruvTxtRelationships = {"peptideID"},
  };
}

}  // namespace

void registerSearchResultExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity(std::string(DatabaseSearchResult::entityName), databaseSearchResultExchangeEntity());
  exchange.registerEntity(std::string(ProteinID::entityName), proteinIDExchangeEntity());
  // The reading description is present but empty: a peptide identification can be read, yet has no
  // child elements that become objects. Its ruvTxt lines come from a row provider rather than from
  // a list of relationships.
  exchange.registerEntity(std::string(PeptideID::entityName),
                          ExchangeEntity{.ruvXMLReading = RuvXMLEntityReading{}, .rowProvider = &appendPeptideIDRuvTxtRows});
  readers.registerReader(std::string(ProteinID::entityName), std::make_shared<const ProteinIDRuvTxtReader>());
  readers.registerReader(std::string(PeptideID::entityName), std::make_shared<const PeptideIDRuvTxtReader>());
}

}  // namespace tessivane
