// ProteinGroupPeptideChromatograms - where a protein group's peptide elutes: its peptide
// chromatogram (from its mass, charge state and 18O labelling) or its m/z chromatogram (the extent
// of its m/z peak in the run's model of peaks) in the chromatogram pane linked "IonChromatogram",
// made at the second place of the first row when missing. What cannot be shown is told in a
// warning. Main thread only.
#pragma once

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class Peptide;

class ProteinGroupPeptideChromatograms {
public:
  // pane is the protein group's peptide pane manager, whose links lead to the chromatogram pane.
  explicit ProteinGroupPeptideChromatograms(DisplayPane_DisplayManager& pane) : pane_(pane) {}
  ProteinGroupPeptideChromatograms(const ProteinGroupPeptideChromatograms&) = delete;
  ProteinGroupPeptideChromatograms& operator=(const ProteinGroupPeptideChromatograms&) = delete;

  // Nothing without peptide or chromatogram, a warning without charge state.
  void displayPeptideChromatogram(Peptide* peptide, Chromatogram* chromatogram);
  // Nothing without peptide; a warning without chromatogram, m/z or model of the run's m/z peaks.
  void displayMZChromatogram(Peptide* peptide, Chromatogram* chromatogram);

private:
  DisplayPane_DisplayManager& pane_;
};

}  // namespace tessivane
