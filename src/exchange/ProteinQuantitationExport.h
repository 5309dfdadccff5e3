// ProteinQuantitationExport - the protein quantities of a protein group, a search result or a
// search group leave the system as one of three files:
//
// - a text table: the proteins under one header line, two empty lines, then for each protein
//   with peptides its header and line, its peptides under theirs, and two empty lines. Columns are
//   those of the rows' quantitation descriptions; every cell is followed by a tab and every line
//   ends with "\n";
// - an XML document: the root "proteinQuantifications" declaring the program's namespace with the
//   prefix "ruv", holding the object's own description, with the declarations of its class as an
//   internal document type;
// - a table in the column layout of MaxQuant's proteinGroups.txt: the fixed columns (14 for a
//   protein group, 16 with the two sequence coverage columns for identifications), one column per
//   chromatogram, then "id"; a protein per line, ordered by name (protein group) or by id number;
//   the last tab of each line is replaced by "\n".
//
// The chromatogram columns of the MaxQuant table: the object's own chromatogram first (protein
// group and search result), then the others of its chromatogram group in the group's order. Each is
// named by its raw file name, else its name, else "chromatogram_<n>" counting the chromatograms
// named so from 0; a name that is taken already (by a fixed column, "id" or an earlier
// chromatogram) gets "_1", "_2" and so on, so that every chromatogram keeps a column of its own.
//
// Files are written as UTF-8, atomically: a failed write answers the error and leaves an earlier
// file as it was. An empty path writes nothing. Call on the thread of the object's context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "stored/identifications/QuantificationRow.h"

namespace tessivane {

class Chromatogram;
class DatabaseSearchJoin;
class DatabaseSearchResult;
class ProteinGroup;

// The alert messages of failed writes.
inline constexpr std::string_view proteinQuantitiesNotSavedMessage = "Could not save the protein quantities.";
inline constexpr std::string_view proteinQuantitationsNotSavedMessage = "Could not save the protein quantitations.";

struct QuantifiedProteinRows {
  QuantificationRow protein;
  std::vector<QuantificationRow> peptides;
};

// The text table of the rows (empty for none).
std::string proteinQuantitationText(const std::vector<QuantifiedProteinRows>& proteins);

[[nodiscard]] Expected<void> saveProteinQuantitationsAsText(const ProteinGroup& group,
                                                            const std::filesystem::path& file);
[[nodiscard]] Expected<void> saveProteinQuantitationsAsText(const DatabaseSearchResult& result,
                                                            const std::filesystem::path& file);
[[nodiscard]] Expected<void> saveProteinQuantitationsAsText(const DatabaseSearchJoin& join,
                                                            const std::filesystem::path& file);

[[nodiscard]] Expected<void> saveProteinQuantitationsAsXML(const ProteinGroup& group, const std::filesystem::path& file,
                                                           std::string_view namespaceURI);
[[nodiscard]] Expected<void> saveProteinQuantitationsAsXML(const DatabaseSearchResult& result,
                                                           const std::filesystem::path& file,
                                                           std::string_view namespaceURI);
[[nodiscard]] Expected<void> saveProteinQuantitationsAsXML(const DatabaseSearchJoin& join,
                                                           const std::filesystem::path& file,
                                                           std::string_view namespaceURI);

[[nodiscard]] Expected<void> saveProteinQuantitationsAsMaxQuantProteinGroups(const ProteinGroup& group,
                                                                             const std::filesystem::path& file);
[[nodiscard]] Expected<void> saveProteinQuantitationsAsMaxQuantProteinGroups(const DatabaseSearchResult& result,
                                                                             const std::filesystem::path& file);
[[nodiscard]] Expected<void> saveProteinQuantitationsAsMaxQuantProteinGroups(const DatabaseSearchJoin& join,
                                                                             const std::filesystem::path& file);

struct MaxQuantChromatogramColumn {
  std::string name;
  const Chromatogram* chromatogram = nullptr;
};

// The chromatogram columns in order, named as the header says; fixedColumns are the names taken.
std::vector<MaxQuantChromatogramColumn> maxQuantChromatogramColumns(const std::vector<const Chromatogram*>& chromatograms,
                                                                    const std::vector<std::string>& fixedColumns);

}  // namespace tessivane
