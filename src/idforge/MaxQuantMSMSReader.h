// MaxQuantMSMSReader - the MS/MS data of a MaxQuant result folder from "msms.txt": each row finds
// the folder's peptide identification of its scan number and sequence (among all the folder's raw
// files) and gives it charge, m/z, the smallest retention time of its rows, number of matches and
// fragment ions. Then the peptides no row reached are deleted, and with them the protein
// identifications left without peptides, among this folder's search results only; every protein
// counts its peptides, and the folder is saved.
//
// Works in the import's context, on its queue.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "idforge/MaxQuantPeptideReader.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class MaxQuantMSMSReader {
public:
  // False when the folder cannot go on; the errors met (MaxQuantErrors) are added to errors: 22
  // without results or header line, 21 without file, 43 when the table cannot be read, 44 and 46
  // when the clean-up did not save or delete (these do not stop it), 24 when the last save failed.
  // With modificationCodes, a sequence with codes written in also matches its plain residues.
  static bool importMSMSFile(ManagedObjectContext& context, const std::optional<std::filesystem::path>& file,
                             const MaxQuantSearchResults& results,
                             const std::shared_ptr<const ResidueLibrarySnapshot>& modificationCodes,
                             std::vector<Error>& errors);

  // The stored ion data of the fragment ions of a row: the i-th m/z and intensity of the
  // ";"-separated lists form an ion, as far as both lists go, and only where both parts hold a
  // number; sorted by m/z. None when no ion was read.
  static std::optional<Data> extractIonsFromMaxQuantSearchResult(std::string_view mzValues,
                                                                 std::string_view intensityValues);
};

}  // namespace tessivane
