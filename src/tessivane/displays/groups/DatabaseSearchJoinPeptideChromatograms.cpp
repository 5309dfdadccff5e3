/*
 * Draws the elution of one joined peptide in the linked chromatogram pane. Both methods work
 * alike: they check their inputs in turn, tell the first thing missing in a warning and return,
 * and ask for the pane only at the end, so that a refused request does not touch the panes. The
 * pane's reconstruction() then gets either a mass with its charge or a range of m/z. Nothing is
 * kept between calls except the reference pane_, which must outlive the object.
 */
#include "tessivane/displays/groups/DatabaseSearchJoinPeptideChromatograms.h"

#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/PeptideIDJoined.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/groups/rules/GroupPeptideActionRules.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane {
namespace {

// Callable without an object because showWarning is a static member; a call through the pointer
// must pass every argument, since default arguments do not apply to it.
constexpr auto showWarning = &PeptideTable_DisplayManager::showWarning;

}  // namespace

// Charge is checked before chromatogram and m/z, so it is the one told when several are missing.
void DatabaseSearchJoinPeptideChromatograms::displayPeptideChromatogram(PeptideIDJoined* peptide,
                                                                        Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  const std::int64_t charge = peptide->charge().value_or(0);
  if (charge <= 0) {
    const auto texts = GroupPeptideActionRules::missingChargeAlert(peptide->sequence().value_or(""));
    showWarning(texts.messageText, texts.informativeText);
    return;
  }
  if (chromatogram == nullptr) {
    const auto texts = GroupPeptideActionRules::missingChromatogramAlert();
    showWarning(texts.messageText, texts.informativeText);
    return;
  }
  // Kept as an optional because an absent m/z must be told apart from a number; it is dereferenced
  // below only after this check.
  const std::optional<double> mz = peptide->mz();
  if (!mz) {
    showWarning("The peptide chromatogram could not be generated.",
                "The peptide " + peptide->sequence().value_or("") + " has no m/z value.");
    return;
  }
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(pane_, *chromatogram)))
    pane->reconstruction().displayPeptideChromatogramWithChromatogram(
        chromatogram, PeptideActionRules::peptideMass(*mz, charge), charge, 0.0, std::nullopt, nullptr);
}

void DatabaseSearchJoinPeptideChromatograms::displayMZChromatogram(PeptideIDJoined* peptide,
                                                                   Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (chromatogram == nullptr) {
    const auto texts = GroupPeptideActionRules::missingChromatogramAlert();
    showWarning(texts.messageText, texts.informativeText);
    return;
  }
  const std::optional<double> mz = peptide->mz();
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  // Empty without an m/z, without a model, or when the model finds no peak at that m/z; all three
  // end in the warning.
  const std::optional<Interval> peak =
      mz && model != nullptr
          ? model->peakExtensionWithMaximumAtX(*mz, GroupPeptideActionRules::mzChromatogramPeakThreshold)
          : std::nullopt;
  if (!peak) {
    showWarning("The chromatogram could not be generated.",
                mz ? std::string("The chromatogram has no model of its m/z peaks.")
                   : "The peptide " + peptide->sequence().value_or("") + " has no m/z value.");
    return;
  }
  // Start and length become two ends: 500.2 with length 0.1 gives 500.2 to 500.3. A pane of
  // another kind makes the cast null and nothing is drawn.
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(pane_, *chromatogram)))
    pane->reconstruction().displayMZChromatogramWithChromatogram(chromatogram, peak->location,
                                                                 peak->location + peak->length, std::nullopt, nullptr);
}

}  // namespace tessivane
