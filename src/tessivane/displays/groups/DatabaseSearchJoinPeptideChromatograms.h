// DatabaseSearchJoinPeptideChromatograms - where a search group's joined peptide elutes: its peptide
// chromatogram (from its m/z and charge) or its m/z chromatogram (the extent of its m/z peak in the
// run's model of peaks) in the chromatogram pane linked "IonChromatogram", made at the second place
// of the first row when missing. What cannot be shown is told in a warning. Main thread only.
#pragma once

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class PeptideIDJoined;

class DatabaseSearchJoinPeptideChromatograms {
public:
  // pane is the search group's peptide pane manager, whose links lead to the chromatogram pane.
  explicit DatabaseSearchJoinPeptideChromatograms(DisplayPane_DisplayManager& pane) : pane_(pane) {}
  DatabaseSearchJoinPeptideChromatograms(const DatabaseSearchJoinPeptideChromatograms&) = delete;
  DatabaseSearchJoinPeptideChromatograms& operator=(const DatabaseSearchJoinPeptideChromatograms&) = delete;

  // Nothing without peptide; a warning without chromatogram, charge (peptide chromatogram only),
  // m/z or model of the run's m/z peaks (m/z chromatogram only).
  void displayPeptideChromatogram(PeptideIDJoined* peptide, Chromatogram* chromatogram);
  void displayMZChromatogram(PeptideIDJoined* peptide, Chromatogram* chromatogram);

private:
  DisplayPane_DisplayManager& pane_;
};

}  // namespace tessivane
