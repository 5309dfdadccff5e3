/*
 * Decides from a snapshot of pane facts whether a command's own condition holds, matching the
 * selector's full text, trailing colon included. Each branch returns at once, and the function
 * keeps no state, so the answer is only as current as the facts passed in.
 */
#include "tessivane/displays/spectrum/rules/SpectrumCommandEnabling.h"

namespace tessivane::SpectrumCommandEnabling {

bool passesCondition(std::string_view selector, const PaneFacts& facts) {
  if (selector == "stopReconstruction:") return facts.reconstructionRunning;
  if (selector == "labelSelectedPeaks:" || selector == "createDataDisplayFromSelection:") return facts.selections >= 1;
  if (selector == "multipleIonChromatogram:") return facts.selections >= 2;
  // Exactly one selection is needed here, whereas the commands above accept more.
  if (selector == "createSubviewFromSelection:") return facts.selections == 1 && !facts.chromatogramPane;
  if (selector == "removeAllLabels:") return facts.hasLabels;
  if (selector == "displayChromatogramPanel:" || selector == "displaySpectrumPanel:")
    return facts.spectrumHasRun || facts.storeHasChromatograms;
  // Stricter than excluding chromatogram panes, since other kinds of spectrum pane fail as well.
  if (selector == "calculateProteinMass:") return facts.exactlySpectrumPane;
  if (selector == "deleteProjectedProteinMasses:") return facts.exactlySpectrumPane && facts.hasProjectedMasses;
  if (selector == "centroidSpectrum:") return !facts.chromatogramPane;
  if (selector == "exportMascotMGFFile:" || selector == "exportChromatogramMZMLFile:" || selector == "resetNormProtein:")
    return facts.spectrumHasRun;
  if (selector == "displayCorrespondingFragmentSpectrum:" || selector == "displayFragmentSpectrumForSelectedPrecursor:")
    return facts.exactlySpectrumPane && facts.parallelFragmentation;
  // A misspelt or renamed selector also ends here and passes, so the strings above must match the
  // commands exactly.
  return true;
}

}  // namespace tessivane::SpectrumCommandEnabling
