// MapMarkerClickTarget - what a display linked to a map by a marking kind does when the user clicks
// one of the markers it gives the map: the precursor table, search result, search group, protein
// group, ion group and molecular marker panes. The map finds the object under the click among the
// objects the display shows (read from its represented object, or its precursor table) and asks the
// display to show it; each display answers the calls of its own kind, the rest do nothing.
#pragma once

#include <vector>

class QWidget;

namespace tessivane {

class ChromatographicIon;
class Chromatogram;
class FragmentSpectrum;
class ManagedObject;
class MolecularMarker;
class Peptide;
class PeptideID;

class MapMarkerClickTarget {
public:
  virtual ~MapMarkerClickTarget() = default;

  // Precursor table pane: the fragment spectra its table lists, in the table's order.
  virtual std::vector<FragmentSpectrum*> listedFragmentSpectra() const { return {}; }
  // Precursor table pane: selects the spectrum in its table and scrolls it into view.
  virtual void selectListedFragmentSpectrum(FragmentSpectrum& /*spectrum*/) {}

  // Precursor, search result and search group panes: shows the spectrum in their fragment spectrum
  // pane (with the identification's sequence when one is given), the focus staying on focusView.
  virtual void displayFragmentSpectrum(FragmentSpectrum& /*spectrum*/, PeptideID* /*identification*/,
                                       QWidget* /*focusView*/) {}
  // Protein group panes: whether this is the pane with the protein table (not a peptide table
  // alone). The search result and search group panes select the protein and the identification as
  // they show the spectrum, and answer false.
  virtual bool showsProteinTable() const { return false; }
  // Selects protein in the protein table and scrolls to it; false when it could not be selected.
  virtual bool selectProtein(ManagedObject& /*protein*/) { return false; }
  // Selects peptide in the peptide table and scrolls to it.
  virtual void selectPeptide(ManagedObject& /*peptide*/) {}
  // Protein group panes: shows the peptide's chromatogram in the linked chromatogram pane.
  virtual void displayPeptideChromatogram(Peptide& /*peptide*/, Chromatogram* /*run*/) {}

  // Ion group pane: shows the ion's extracted ion chromatogram in the linked chromatogram pane.
  virtual void displayMZChromatogramForIon(ChromatographicIon& /*ion*/, Chromatogram* /*run*/) {}

  // Molecular marker pane: the marker's chromatogram at its correlation time (replacing the shown
  // one when deletingOld), then the fragment spectrum of its best-covered precursor.
  virtual void displayMarkerFragmentCorrelation(MolecularMarker& /*marker*/, Chromatogram* /*run*/, bool /*deletingOld*/) {}
  virtual void displayMultipleSelectionFragmentSpectrum(MolecularMarker& /*marker*/, Chromatogram* /*run*/,
                                                        QWidget* /*callingView*/) {}
};

}  // namespace tessivane
