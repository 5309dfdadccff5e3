/*
 * Builds the alert texts of the chromatogram actions and decides whether the 18O question is
 * asked. Each alert pairs a message saying what could not be generated with an informative line
 * naming what is missing. The functions share no state, and each alert owns its message string, so
 * a caller may keep it.
 */
#include "tessivane/displays/groups/rules/GroupPeptideActionRules.h"

namespace tessivane::GroupPeptideActionRules {
namespace {

constexpr std::string_view peptideChromatogramNotGenerated = "The peptide chromatogram could not be generated.";
constexpr std::string_view chromatogramNotGenerated = "The chromatogram could not be generated.";

}  // namespace

AlertTexts unlinkedGroupAlert(GroupKind group, ChromatogramAction action) {
  const bool peptide = action == ChromatogramAction::peptideChromatogram;
  std::string message(peptide ? peptideChromatogramNotGenerated : chromatogramNotGenerated);
  // This text is the same for both actions, so it returns before the peptide choice below.
  if (group == GroupKind::searchGroup) return {std::move(message), "The database search result must first be linked to a chromatogram"};
  return {std::move(message), peptide ? "The peptides must first be linked to a chromatogram"
                                      : "The protein group must first be linked to a chromatogram"};
}

AlertTexts missingChromatogramAlert() {
  return {std::string(peptideChromatogramNotGenerated), "The peptides must first be linked to a chromatogram"};
}

AlertTexts missingChargeAlert(std::string_view sequence) {
  return {std::string(peptideChromatogramNotGenerated),
          "The peptide " + std::string(sequence) + " needs to have a charge state assigned"};
}

// A missing degree counts as 0, so neither none nor 0.0 asks.
bool asksAbout18OLabel(std::optional<double> labellingDegree) { return labellingDegree.value_or(0.0) > 0.0; }

}  // namespace tessivane::GroupPeptideActionRules
