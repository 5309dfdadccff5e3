// DatabaseSearchJoinExchange - search groups with their joined identifications.
#include "exchange/DatabaseSearchJoinExchange.h"

#include <memory>
#include <string>

#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/PeptideIDExchange.h"
#include "exchange/PeptideIDJoinedRuvTxtReader.h"
#include "exchange/ProteinIDJoinedRuvTxtReader.h"
#include "exchange/RuvTxtAttributeRows.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvTxtEntityReaders.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"

namespace tessivane {
namespace {

// Describes to the exchange framework how a search group, its joined protein identifications and
// their joined peptide identifications are written and read. Two builder functions return entity
// descriptions that name the relationships to nest and the functions that link a child to its
// container; the framework calls the hooks stored in them. The group's search results are nested
// in ruvXML but reduced to a cell of names in ruvTxt. The same three entity names serve as
// registry keys, XML element names and ruvTxt container names, so a changed name changes both
// formats.
constexpr std::string_view joinEntityName = "DatabaseSearchJoin";
constexpr std::string_view proteinJoinedEntityName = "ProteinIDJoined";
constexpr std::string_view peptideJoinedEntityName = "PeptideIDJoined";

// The names of the group's search results joined by ";", in the set's order.
void appendSearchResultNamesCell(ManagedObject& object, RuvTxtAttributeRows& rows) {
  // Stays empty for a group without search results and for an object of another type; the cell is
  // appended all the same, so the row keeps its number of columns.
  std::string names;
  if (auto* join = dynamic_cast<DatabaseSearchJoin*>(&object)) {
    bool first = true;
    for (const DatabaseSearchResult* result : join->databaseSearchResults()) {
      // The flag decides on the separator, not whether names is still empty, so an unnamed first
      // result keeps its place: an unnamed result followed by "A" gives ";A".
      if (!first) names += ';';
      names += result->databaseSearchResultName();
      first = false;
    }
  }
  rows.appendCell(databaseSearchResultsColumn, names);
}

// A joined peptide identification's line names its joined protein identification as container, or
// its group when it has none; its ion lines follow.
void appendPeptideIDJoinedRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  auto* peptide = dynamic_cast<PeptideIDJoined*>(&object);
  // The container is read from the object itself, and the containment argument is ignored. Both
  // cases use the same relationship key; just the container's entity name differs.
  const bool inProtein = peptide != nullptr && peptide->proteinIDJoined() != nullptr;
  appendRuvTxtObjectLine(
      object, nullptr, {inProtein ? proteinJoinedEntityName : joinEntityName, ProteinIDJoined::Keys::peptideIDsJoined},
      blocks);
  if (peptide != nullptr) appendPeptideIonRuvTxtLines(*peptide, peptideJoinedEntityName, blocks);
}

// A new joined peptide identification belongs to its joined protein identification and to that
// one's group.
Expected<void> linkPeptideIDJoinedToProtein(ManagedObject& container, ManagedObject& child) {
  auto* protein = dynamic_cast<ProteinIDJoined*>(&container);
  auto* peptide = dynamic_cast<PeptideIDJoined*>(&child);
  // Both types are checked before either setter runs, so a refused pair is left unlinked.
  if (protein == nullptr || peptide == nullptr)
    return unexpected(
        Error::invalidArgument("a joined peptide identification is read inside a joined protein identification only"));
  peptide->setProteinIDJoined(protein);
  // The group is copied from the protein as it stands now, so the protein must be linked to its
  // group before this call.
  peptide->setDatabaseSearchJoin(protein->databaseSearchJoin());
  return {};
}

// Search results are linked from the group's side, by adding to its to-many relationship, and
// joined proteins from the child's side, by setting their to-one relationship. The ruvTxt
// relationships list just the proteins, because the results already travel as names in the extra
// cell.
ExchangeEntity databaseSearchJoinExchangeEntity() {
  const auto groupName = [](ManagedObject& object) {
    auto* join = dynamic_cast<DatabaseSearchJoin*>(&object);
    return join != nullptr ? join->objectName() : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* join = dynamic_cast<DatabaseSearchJoin*>(&object);
    return join != nullptr ? join->kindOfObject() : std::string();
  };
  // One string serves as relationship key and as the XML wrapper's element name, and for the
  // results also as the key their link adds to.
  const std::string results(DatabaseSearchJoin::Keys::databaseSearchResults);
  const std::string proteins(DatabaseSearchJoin::Keys::proteinIDsJoined);
  return ExchangeEntity{
      .ruvXMLContainers = {{.relationship = results, .elementName = results},
                           {.relationship = proteins, .elementName = proteins}},
      .ruvXMLReading =
          RuvXMLEntityReading{
              .childElements = {{.elementName = "DatabaseSearchResult",
                                 .entityName = "DatabaseSearchResult",
                                 .link = addChildToMany(results)},
                                {.elementName = std::string(proteinJoinedEntityName),
                                 .entityName = std::string(proteinJoinedEntityName),
                                 .link = linkChildToOne(std::string(ProteinIDJoined::Keys::databaseSearchJoin))}},
              .ownEndSetsObjectStoreMember = true,
              .displayName = groupName},
      .ruvTxtRelationships = {proteins},
      .extraRuvTxtCells = &appendSearchResultNamesCell,
      .exportable = XMLExportable{.objectName = groupName, .kindOfObject = kindOfObject},
  };
}

// Peptides need a link function of their own because two relationships are set on each, the
// protein and the group.
ExchangeEntity proteinIDJoinedExchangeEntity() {
  const std::string peptides(ProteinIDJoined::Keys::peptideIDsJoined);
  return ExchangeEntity{
      .ruvXMLContainers = {{.relationship = peptides, .elementName = peptides}},
      .ruvXMLReading = RuvXMLEntityReading{.childElements = {{.elementName = std::string(peptideJoinedEntityName),
                                                              .entityName = std::string(peptideJoinedEntityName),
                                                              .link = &linkPeptideIDJoinedToProtein}}},
      .ruvTxtRelationships = {peptides},
  };
}

}  // namespace

void registerDatabaseSearchJoinExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity(std::string(joinEntityName), databaseSearchJoinExchangeEntity());
  exchange.registerEntity(std::string(proteinJoinedEntityName), proteinIDJoinedExchangeEntity());
  // A joined peptide identification has a row provider because the container name in its line
  // depends on the single object, which a fixed list of relationships cannot express.
  exchange.registerEntity(
      std::string(peptideJoinedEntityName),
      ExchangeEntity{.ruvXMLReading = RuvXMLEntityReading{}, .rowProvider = &appendPeptideIDJoinedRuvTxtRows});
  readers.registerReader(std::string(proteinJoinedEntityName), std::make_shared<const ProteinIDJoinedRuvTxtReader>());
  readers.registerReader(std::string(peptideJoinedEntityName), std::make_shared<const PeptideIDJoinedRuvTxtReader>());
}

}  // namespace tessivane
