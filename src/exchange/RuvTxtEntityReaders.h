// RuvTxtEntityReaders - the ruvTxt readers of the entities that read exactly as the generic reader
// does, or with its own configured steps only:
//
//   DatabaseSearchResult, ProteinGroup, MolecularReferenceGroup   root
//   DatabaseSearchJoin   root; cells under unknown header names are skipped; linked to the search
//                        results named in its "Database Search Results" cell (names joined by ";")
//   Peptide              linked into its protein; pops the protein when the next line is a "Protein"
//
// The entities with readers of their own register them beside these (their exchange's registration).
#pragma once

#include <string_view>

namespace tessivane {

class ProcessServices;
class RuvTxtReaderRegistry;

inline constexpr std::string_view databaseSearchResultsColumn = "Database Search Results";

// Registers the readers above with registry (the one of services when services are given).
void registerRuvTxtEntityReaders(const ProcessServices& services);
void registerRuvTxtEntityReaders(RuvTxtReaderRegistry& registry);

}  // namespace tessivane
