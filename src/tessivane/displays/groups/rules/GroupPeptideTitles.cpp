// GroupPeptideTitles - titles of the group peptide panes.
#include "tessivane/displays/groups/rules/GroupPeptideTitles.h"

namespace tessivane {

std::string searchGroupPeptideTitle(const std::optional<std::string>& contentName) {
  std::string title(searchGroupPeptideTitlePrefix);
  // Without a name the title is the bare prefix, ending in its blank.
  if (contentName) title += *contentName;
  return title;
}

std::string proteinGroupPeptideTitle(const ProteinGroupTitleFacts& facts) {
  std::string title = facts.kindOfObject + ": " + facts.name + " (" + std::to_string(facts.numberOfProteins) +
                      " proteins, " + std::to_string(facts.numberOfPeptides) + " peptides) ";
  // The text so far ends in a blank and this part starts with one: kind "Protein Group", name "A",
  // 2 proteins, 5 peptides and "run1" give "Protein Group: A (2 proteins, 5 peptides)  (run1)".
  if (facts.hasChromatogram) title += " (" + facts.chromatogramName + ")";
  return title;
}

std::string searchGroupTitle(const std::optional<std::string>& contentName) {
  return " Database Search Group: " + contentName.value_or(std::string());
}

}  // namespace tessivane
