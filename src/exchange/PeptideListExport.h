// PeptideListExport - the identified peptides of a search result, a search group or a protein group
// as a tab-separated list, and a protein group's proteins with their peptides as text.
//
// The peptide list: a header line with the peptides' quantitation columns and the two protein
// columns, every name followed by a tab; one line per peptide with its cells, each followed by a
// tab, then the two protein cells separated by a tab (no tab after the last); two empty lines.
// Lines end with "\n". The protein cells: the accessions and descriptions of a search result
// peptide's protein identifications, each joined by " ; "; those of a joined peptide's one joined
// protein; the name and info of a protein group peptide's protein. No peptides: an empty file.
//
// The protein group text: "Protein Name" and "Protein Info", then the peptide columns ("Sequence",
// "Peptide Info", "Charge State", "Retention Time") when some protein has peptides; each protein's
// line, then a line per peptide under the peptide columns. A group without proteins writes no file.
//
// Files are written as UTF-8, atomically: a failed write answers the error and leaves an earlier
// file as it was. An empty path writes nothing. Call on the thread of the object's context.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "stored/identifications/QuantificationRow.h"

namespace tessivane {

class DatabaseSearchJoin;
class DatabaseSearchResult;
class ProteinGroup;

// The alert messages of failed writes.
inline constexpr std::string_view peptideListNotSavedMessage = "Could not save the peptide list.";
inline constexpr std::string_view proteinGroupNotSavedMessage = "Could not save the protein group.";

struct ListedPeptide {
  QuantificationRow row;
  std::optional<std::string> firstProteinCell;
  std::optional<std::string> secondProteinCell;
};

// The list of peptides under the two named protein columns (empty for no peptides).
std::string identifiedPeptideListText(const std::vector<ListedPeptide>& peptides, std::string_view firstProteinColumn,
                                      std::string_view secondProteinColumn);

[[nodiscard]] Expected<void> saveIdentifiedPeptides(const DatabaseSearchResult& result, const std::filesystem::path& file);
[[nodiscard]] Expected<void> saveIdentifiedPeptides(const DatabaseSearchJoin& join, const std::filesystem::path& file);
[[nodiscard]] Expected<void> savePeptides(const ProteinGroup& group, const std::filesystem::path& file);

std::string proteinGroupText(const ProteinGroup& group);
[[nodiscard]] Expected<void> saveProteinGroupAsText(const ProteinGroup& group, const std::filesystem::path& file);

}  // namespace tessivane
