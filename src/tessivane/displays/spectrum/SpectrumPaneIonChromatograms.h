// SpectrumPaneIonChromatograms - the linked chromatogram panes that multiple-ion chromatograms of a
// spectrum pane's shown spectrum go to: found over the manager's "IonChromatogram" links, or made
// and linked. Each range is (lower m/z, width). Owned by the pane's manager; main thread only.
#pragma once

#include <vector>

#include "foundations/Interval.h"

namespace tessivane {

class Chromatogram;
class DisplayPane;
class Spectrum_DisplayManager;

class SpectrumPaneIonChromatograms {
public:
  explicit SpectrumPaneIonChromatograms(Spectrum_DisplayManager& manager);

  // The chromatogram of all ranges together in the chromatogram pane at an end of the first
  // "IonChromatogram" link (the source before the target), else in a new one linked so. Nothing
  // without a shown spectrum of a run.
  void showLinkedIonChromatogram(const std::vector<Interval>& ranges);
  // One fragment chromatogram of the ranges per precursor selection of the shown fragment spectrum,
  // the selections ordered by m/z: the i-th into the chromatogram pane of the i-th
  // "IonChromatogram" link as the links were before, the others into new linked panes. Nothing
  // without a fragment spectrum with precursor selections.
  void showLinkedFragmentChromatograms(const std::vector<Interval>& ranges);

private:
  // A new chromatogram pane of run's empty trace right of the first pane of the first row, linked
  // "IonChromatogram" both ways; nullptr (logged) when the manager is in no grid or no empty trace
  // can be made.
  DisplayPane* makeLinkedIonChromatogramPane(Chromatogram& run);

  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
