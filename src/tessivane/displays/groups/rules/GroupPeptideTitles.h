// GroupPeptideTitles - the titles of the peptide panes of a search group and of a protein group.
//
// Search group: "▸ Database Search Group: " and the group's content name ("<name> (1 search, 3
// proteins, 7 peptides)", the name and its blank left out when empty). Protein group: "Protein
// Group: <name> (<p> proteins, <q> peptides) ", then " (<chromatogram name>)" when the group has a
// chromatogram, so that the name follows two blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

inline constexpr std::string_view searchGroupPeptideTitlePrefix = "\u25B8 Database Search Group: ";

std::string searchGroupPeptideTitle(const std::optional<std::string>& contentName);
// The search group pane's title: " Database Search Group: " and the join's content name, without the mark.
std::string searchGroupTitle(const std::optional<std::string>& contentName);

struct ProteinGroupTitleFacts {
  std::string kindOfObject{};
  std::string name{};
  std::int64_t numberOfProteins = 0;
  std::int64_t numberOfPeptides = 0;
  bool hasChromatogram = false;
  std::string chromatogramName{};
};

std::string proteinGroupPeptideTitle(const ProteinGroupTitleFacts& facts);

}  // namespace tessivane
