/*
 * Opens a peptide's elution profile in the pane that ionChromatogramPaneFor gives for the run.
 * Both entry points check their input first, then hand the pane's reconstruction either mass,
 * charge and labelling degree or a plain m/z range. A pane of another type fails the cast, and
 * then nothing is drawn and nothing is told.
 */
#include "tessivane/displays/groups/ProteinGroupPeptideChromatograms.h"

#include <memory>
#include <string>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/Peptide.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/groups/rules/GroupPeptideActionRules.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"

namespace tessivane {

// ---- Peptide and m/z chromatograms

void ProteinGroupPeptideChromatograms::displayPeptideChromatogram(Peptide* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr || chromatogram == nullptr) return;
  const std::int64_t charge = peptide->chargeState().value_or(0);
  // A missing charge state counts as 0, so it takes the same warning as a stored 0 or a negative
  // one, and no charge below 1 reaches the reconstruction.
  if (charge <= 0) {
    const auto texts = GroupPeptideActionRules::missingChargeAlert(peptide->sequence().value_or(""));
    PeptideTable_DisplayManager::showWarning(texts.messageText, texts.informativeText);
    return;
  }
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(pane_, *chromatogram)))
    pane->reconstruction().displayPeptideChromatogramWithChromatogram(
        chromatogram, peptide->monoisotopicMass(), charge, peptide->o18LabellingDegree(), std::nullopt, nullptr);
}

void ProteinGroupPeptideChromatograms::displayMZChromatogram(Peptide* peptide, Chromatogram* chromatogram) {
  if (peptide == nullptr) return;
  if (chromatogram == nullptr) {
    const auto texts = GroupPeptideActionRules::missingChromatogramAlert();
    PeptideTable_DisplayManager::showWarning(texts.messageText, texts.informativeText);
    return;
  }
  const double mz = peptide->mzValue();
  const std::shared_ptr<const SpectrumModel> model = chromatogram->spectrumModel();
  // The model is asked only for a positive m/z. No m/z, no model and no peak found all end as an
  // empty peak, which the one warning below covers.
  const std::optional<Interval> peak =
      mz > 0.0 && model != nullptr
          ? model->peakExtensionWithMaximumAtX(mz, GroupPeptideActionRules::mzChromatogramPeakThreshold)
          : std::nullopt;
  if (!peak) {
    // A peptide's m/z follows from its charge state: without one there is none.
    PeptideTable_DisplayManager::showWarning(
        "The chromatogram could not be generated.",
        mz > 0.0 ? std::string("The chromatogram has no model of its m/z peaks.")
                 : "The peptide " + peptide->sequence().value_or("") + " needs to have a charge state assigned");
    return;
  }
  // The peak is a start and a length, while the pane wants both ends: a location of 500.2 with a
  // length of 0.6 is shown as 500.2 to 500.8.
  if (auto* pane = dynamic_cast<ChromSpectrum_Display*>(ionChromatogramPaneFor(pane_, *chromatogram)))
    pane->reconstruction().displayMZChromatogramWithChromatogram(chromatogram, peak->location,
                                                                 peak->location + peak->length, std::nullopt, nullptr);
}

}  // namespace tessivane
