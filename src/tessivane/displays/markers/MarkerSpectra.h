// MarkerSpectra - the fragment spectra and isotope patterns of a marker pane's markers: a marker's
// own fragment spectrum, the spectrum of a run with parallel fragmentation at the marker's
// correlation time for the precursor selection that covers its fragments best (each with the
// marker's sequence in a linked sequence pane), the isotope distribution window of a marker group
// and the summed spectrum of one marker's isotope cluster. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"

class QWidget;

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class FragmentSpectrum;
class IsotopeClusterDisplay;
class ManagedObject;
class ManagedObjectContext;
class MolecularMarker;
class MolecularMarkerGroup;
class MolecularReferenceGroup;
struct PaneEnvironment;

class MarkerSpectra {
public:
  // pane is the marker pane's manager, whose links lead to the spectrum and sequence panes.
  explicit MarkerSpectra(DisplayPane_DisplayManager& pane) : pane_(pane) {}

  // marker's own fragment spectrum in the fragment spectrum pane linked "PrecursorLink" (a new top
  // row the first time), with the sequence of one of its identifications in the sequence pane
  // linked to that pane; focusView takes the keyboard focus afterwards. Nothing without a stored
  // spectrum.
  void showOwnSpectrum(MolecularMarker& marker, QWidget* focusView);
  // The fragment spectrum of run at marker's correlation time for the precursor selection covering
  // its fragments best, with the marker's sequence (stored in context when a new sequence pane is
  // made). Nothing for a run without parallel fragmentation, an undetected marker, a marker without
  // time or without a covering selection.
  void showSpectrumInRun(MolecularMarker* marker, Chromatogram* run, ManagedObjectContext* context, QWidget* focusView);
  // The isotope distribution window of group for markers in every run of the group, started
  // through environment; opener shows the summed spectra the window asks for.
  static void showIsotopeDistributionWindow(MolecularMarkerGroup& group, const std::vector<ManagedObject*>& markers,
                                            const std::shared_ptr<IsotopeClusterDisplay>& opener, QWidget* window,
                                            const PaneEnvironment& environment);
  // The summed spectrum of the marker's isotope cluster around its correlation time in the run, in
  // the spectrum pane linked "IonSpectrum"; the reason when it cannot be shown.
  Expected<void> displayIsotopicDistribution(ManagedObject& ion, MolecularReferenceGroup* referenceGroup,
                                             Chromatogram& chromatogram);

private:
  void showSpectrum(FragmentSpectrum* spectrum, const std::optional<std::string>& sequence, ManagedObjectContext* context,
                    QWidget* focusView);

  DisplayPane_DisplayManager& pane_;
};

}  // namespace tessivane
