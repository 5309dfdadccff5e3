// MaxQuantProteinReader - the protein identifications of a MaxQuant result folder: one per leading
// razor protein of "peptides.txt", filled from the first row of "proteinGroups.txt" whose
// "Protein IDs" name it, and keyed by that group's id number.
//
// Works in the import's context, on its queue; what it makes is not saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;
class ProteinID;

class MaxQuantProteinReader {
public:
  using ProteinsByName = std::unordered_map<std::string, ProteinID*>;
  using ProteinsByIdNumber = std::unordered_map<std::int64_t, ProteinID*>;

  // A new protein identification for each distinct text of the first column whose header begins
  // with "Leading razor protein" (an empty one included); none without that column. Errors
  // (MaxQuantErrors): 21 without file, 22 without header line, 43 when the table cannot be read.
  [[nodiscard]] static Expected<ProteinsByName> importPeptidesFile(ManagedObjectContext& context,
                                                                   const std::optional<std::filesystem::path>& file);

  // Fills the proteins from their protein group rows (the last row naming a protein wins) and
  // answers them by the group's id number. Proteins that no row names, or whose row has no id
  // number, are deleted. Errors: 26 without file, 21 without proteins, 22 and 43 as above.
  [[nodiscard]] static Expected<ProteinsByIdNumber> importProteinGroupsFile(
      ManagedObjectContext& context, const std::optional<std::filesystem::path>& file, const ProteinsByName& proteins);
};

}  // namespace tessivane
