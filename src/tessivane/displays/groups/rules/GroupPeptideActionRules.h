// GroupPeptideActionRules - the texts and conditions of the actions of the peptide tables of search
// groups and protein groups: what a chromatogram action says when the group has no chromatogram,
// and when the retention times of a protein group's peptides are asked to respect its 18O label.
// Qt-free.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane::GroupPeptideActionRules {

enum class GroupKind { searchGroup, proteinGroup };
using ChromatogramAction = PeptideActionRules::ChromatogramAction;
using AlertTexts = PeptideActionRules::AlertTexts;

// The height fraction down to which the m/z peak of a peptide is extracted for its m/z chromatogram.
inline constexpr double mzChromatogramPeakThreshold = 0.2;

// The alert of a chromatogram action of the table whose group is linked to no chromatogram.
AlertTexts unlinkedGroupAlert(GroupKind group, ChromatogramAction action);
// The alert of a peptide's own chromatogram display without chromatogram (both actions).
AlertTexts missingChromatogramAlert();
// The alert of a peptide chromatogram of a peptide without charge (or with charge 0).
AlertTexts missingChargeAlert(std::string_view sequence);

// Whether the user is asked to respect the label: only for a labelling degree above 0.
bool asksAbout18OLabel(std::optional<double> labellingDegree);
inline constexpr std::string_view o18QuestionMessage =
    "The peptides are 18O labelled. Should this label be considered when determining their retention times ?";
inline constexpr std::string_view o18QuestionInformative =
    "18O labelling changes the isotopic pattern. Considering it makes the search for the peptides much more specific.";

}  // namespace tessivane::GroupPeptideActionRules
