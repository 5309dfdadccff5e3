// RuvTxtEntityReaders - the ruvTxt readers that are the generic reader, configured.
#include "exchange/RuvTxtEntityReaders.h"

#include <memory>

#include "foundations/ProcessServices.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtReaderRegistry.h"

namespace tessivane {

// Fills a registry with generic readers, each stored under the entity name it serves. The overload
// given the services only looks up their registry and passes it to the other overload, which does
// the registering. What sets one entity apart from another lies in the options given to its
// reader, not in code of its own.
void registerRuvTxtEntityReaders(const ProcessServices& services) {
  registerRuvTxtEntityReaders(services.registry<RuvTxtReaderRegistry>());
}

void registerRuvTxtEntityReaders(RuvTxtReaderRegistry& registry) {
  // One const instance serves the next three names, as none of them needs an option set.
  auto root = std::make_shared<const RuvTxtEntityReader>();
  registry.registerReader("DatabaseSearchResult", root);
  registry.registerReader("ProteinGroup", root);
  registry.registerReader("MolecularReferenceGroup", root);
  // Options not named here keep their defaults.
  registry.registerReader(
      "DatabaseSearchJoin",
      std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
          .skipsUnknownAttributes = true,
          .nameLookup = RuvTxtNameLookup{.column = std::string(databaseSearchResultsColumn),
                                         .entityName = "DatabaseSearchResult",
                                         .nameAttribute = "databaseSearchResultName",
                                         .relationship = "databaseSearchResults"}}));
  registry.registerReader("Peptide", std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                                         .containment = RuvTxtEntityReader::Containment::linked,
                                         .popsWhenNextObjectIs = {"Protein"}}));
}

}  // namespace tessivane
