// MolecularMarkerChromatograms - the chromatograms of a marker pane's markers: a marker's ion
// chromatogram with its fragments' chromatograms laid over it at falling heights (the correlation
// the characterisation found), the plain marker and fragment chromatograms, the correlation
// chromatogram the characterisation stored, and the chooser of runs under a row for a group linked
// to several runs. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

#include "tessivane/displays/markers/MolecularMarkerColumns.h"

namespace tessivane {

class ChromSpectrum_Display;
class Chromatogram;
class MolecularMarker;
class MolecularMarker_DisplayManager;

// What a run chosen in the chooser under a row is for.
enum class MarkerRunChooserPurpose { markerChromatogram, fragmentChromatogram, fragmentOverlay, fragmentSpectrum };

class MolecularMarkerChromatograms {
public:
  // pane is the marker pane's manager: its rows, clicked column, tables and links.
  explicit MolecularMarkerChromatograms(MolecularMarker_DisplayManager& pane) : pane_(pane) {}

  // The marker's ion chromatogram in the pane linked "IonChromatogram" (reconstructed unless the pane
  // shows the marker's m/z window already), with its fragments' chromatograms laid over it at falling
  // heights, zoomed to the marker's time in the run; nullptr without marker or run.
  ChromSpectrum_Display* displayMarkerFragmentCorrelationFor(MolecularMarker* marker, Chromatogram* chromatogram,
                                                             bool deletingOld);
  // The correlation display of the marker of the first selected row.
  void displayAllFragmentIonsOverlayFromChromatogram(Chromatogram* chromatogram, bool deletingOldOverlays);
  // The selected marker's (fragment's) ion chromatogram in the pane linked "MarkerChromatogram": at
  // once for a group of one run, through the chooser under the row for more.
  void displayMarkerMZChromatogram();
  void displayFragmentChromatogram();
  void displayMarkerChromatogramForChromatogram(Chromatogram* chromatogram);
  // Runs with parallel fragmentation only.
  void displayFragmentChromatogramForChromatogram(Chromatogram* chromatogram);
  // The correlation spectrum stored for the selected marker in the clicked column's run (with Option
  // held: the marker's ion chromatogram); a click on a detection disc asks for it.
  void displayCorrelationMarkerChromatogram(bool option);
  // The selected fragment's chromatogram over its marker's; Option held keeps the former overlays.
  void overlayFragmentChromatogram();
  // The correlation display in the run of the clicked retention-time column.
  void overlayAllFragmentChromatograms();
  void displayFragmentIonOverlayFromChromatogram(Chromatogram* chromatogram, bool deletingOldOverlays);

  // The chooser of runs that opens under a row of table for a group of several runs (one item per
  // run, as chromatogramGroupChromatograms lists them); nullptr while none is open.
  void openChooser(MarkerRunChooserPurpose purpose, MarkerTable table, std::size_t row);
  QMenu* chromatogramSelectorView() const { return chooser_.data(); }
  // The group's runs by name.
  std::vector<Chromatogram*> chromatogramGroupChromatograms() const;
  // A choice of the chooser: index in chromatogramGroupChromatograms (none: nothing), Option held.
  void chooseChromatogram(MarkerRunChooserPurpose purpose, std::optional<std::size_t> index, bool option);

private:
  MolecularMarker_DisplayManager& pane_;
  QPointer<QMenu> chooser_;
};

}  // namespace tessivane
