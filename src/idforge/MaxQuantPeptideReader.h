// MaxQuantPeptideReader - the peptide identifications of a MaxQuant result folder, one per row of
// "modificationSpecificPeptides.txt" whose raw file has a search result, linked to the protein
// identifications of its protein groups within that raw file's result: the first raw file to name a
// group takes its protein, every other gets a copy of its attributes.
//
// Then the folder is saved and cleared of the protein identifications no peptide reached and of
// the peptides that reached no protein, among this folder's search results only. Works in the
// import's context, on its queue.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "idforge/MaxQuantProteinReader.h"
#include "platform/core/Error.h"
#include "platform/store/Predicate.h"

namespace tessivane {

class DatabaseSearchResult;
class ResidueLibrarySnapshot;

// The search results of a folder by raw file name.
using MaxQuantSearchResults = std::unordered_map<std::string, DatabaseSearchResult*>;

class MaxQuantPeptideReader {
public:
  // "databaseSearchResult IN" the results: what belongs to the folder.
  static Predicate folderPredicate(const MaxQuantSearchResults& results);

  // False when the folder cannot go on; the errors met (MaxQuantErrors) are added to errors: 21
  // without file, proteins or results, 22 without header line, 43 when the table cannot be read,
  // 47 and 46 when the clean-up did not save or delete (these do not stop it), 24 when the last save
  // failed. With modificationCodes, the codes of modifications are written into the sequences.
  static bool importModificationSpecificPeptidesFile(
      ManagedObjectContext& context, const std::optional<std::filesystem::path>& file,
      const MaxQuantProteinReader::ProteinsByIdNumber& proteins, const MaxQuantSearchResults& results,
      const std::shared_ptr<const ResidueLibrarySnapshot>& modificationCodes, std::vector<Error>& errors);
};

}  // namespace tessivane
