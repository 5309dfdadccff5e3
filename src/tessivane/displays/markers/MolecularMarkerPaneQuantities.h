// MolecularMarkerPaneQuantities - the quantity cells of the marker pane: a marker or a fragment is
// quantified again in a run, synchronously, and the quantitative ion chromatogram of the result is
// shown in the chromatogram pane linked "MarkerChromatogram" with the integrated range or the fitted
// peak shaded (the shared presenter of quantitative chromatograms does that); Option held stores the
// quantity found, and a range chosen later in the chromatogram pane stores its integral. The cells'
// menus show the chromatogram with the other kind of quantification and exclude a quantity from, or
// include it in, the marker's quantity. Afterwards the keyboard focus goes back to the marker table.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace tessivane {

class Chromatogram;
class DisplayPane;
class MarkerFragment;
class MolecularMarker;
class MolecularMarker_DisplayManager;
class MolecularReferenceGroup;
class TableFocusHandBack;

class MolecularMarkerPaneQuantities {
public:
  // pane is the marker pane's manager (its rows, clicked columns and tables); focusHandBack gives
  // the focus back to the marker table after a display.
  MolecularMarkerPaneQuantities(MolecularMarker_DisplayManager& pane, TableFocusHandBack& focusHandBack)
      : pane_(pane), focusHandBack_(focusHandBack) {}

  // Quantifies the marker (fragment) in the run again and shows the quantitative ion chromatogram in
  // the pane linked "MarkerChromatogram"; storing (Option held) stores the quantity found. nullptr
  // when nothing was shown.
  DisplayPane* displayQuantitativePrecursorChromatogramForMarker(MolecularMarker* marker, MolecularReferenceGroup* reference,
                                                                 std::uint64_t mode, Chromatogram* chromatogram, bool storing);
  DisplayPane* displayQuantitativeFragmentChromatogramForFragment(const std::shared_ptr<MarkerFragment>& fragment,
                                                                  std::uint64_t mode, Chromatogram* chromatogram, bool storing);
  // Stores a quantity and redraws the one cell that shows it.
  void setIonVolumeValueOfMolecularMarker(double value, MolecularMarker& marker, std::uint64_t type,
                                          Chromatogram& chromatogram, MolecularReferenceGroup* reference);
  void setIonVolumeValueOfMarkerFragment(double value, MarkerFragment& fragment, std::uint64_t type,
                                         Chromatogram& chromatogram);
  // The actions of the quantity cells on the clicked cell (changing: the other kind of quantification).
  void displayQuantitativePrecursorChromatogram(bool changing);
  void displayQuantitativeFragmentChromatogram(bool changing);
  void setMarkerQuantityAcceptable(bool acceptable);
  void setFragmentQuantityAcceptable(bool acceptable);

private:
  MolecularMarker_DisplayManager& pane_;
  TableFocusHandBack& focusHandBack_;
};

}  // namespace tessivane
