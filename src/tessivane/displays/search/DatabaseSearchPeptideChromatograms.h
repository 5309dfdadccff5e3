// DatabaseSearchPeptideChromatograms - where a search result's identified peptide elutes: its
// peptide chromatogram (from its m/z and charge) or its m/z chromatogram (the extent of its m/z peak
// in the run's model of peaks) in the chromatogram pane linked "IonChromatogram", made at the second
// place of the first row when missing. What cannot be shown is told in a warning. Main thread only.
#pragma once

#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class PeptideID;

class DatabaseSearchPeptideChromatograms {
public:
  // pane is the result's peptide pane manager, whose links lead to the chromatogram pane.
  explicit DatabaseSearchPeptideChromatograms(DisplayPane_DisplayManager& pane) : pane_(pane) {}
  DatabaseSearchPeptideChromatograms(const DatabaseSearchPeptideChromatograms&) = delete;
  DatabaseSearchPeptideChromatograms& operator=(const DatabaseSearchPeptideChromatograms&) = delete;

  // Nothing without peptide; a warning without chromatogram, charge (peptide chromatogram only),
  // m/z or model of the run's m/z peaks (m/z chromatogram only).
  void displayPeptideChromatogram(PeptideID* peptide, Chromatogram* chromatogram);
  void displayMZChromatogram(PeptideID* peptide, Chromatogram* chromatogram);
  // What an action says when the result is linked to no chromatogram.
  static PeptideActionRules::AlertTexts unlinkedChromatogramAlert(PeptideActionRules::ChromatogramAction action);

private:
  DisplayPane_DisplayManager& pane_;
};

}  // namespace tessivane
