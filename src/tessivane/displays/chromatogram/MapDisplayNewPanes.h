// MapDisplayNewPanes - the panes a map pane makes in a row below it, not linked to it: the extracted
// ion chromatogram of one m/z window (either order) or of several, the fragment chromatogram of a
// precursor over them (none, and no pane, for a run without parallel fragmentation), the spectrum
// summed over a time range (either order), a fragment spectrum and the fragment ion chromatograms of
// a marker. Each answers the new pane, whose content arrives later; nullptr when the map shows no
// run or is in no window. Owned by its pane; main thread only.
#pragma once

#include <vector>

#include "foundations/Interval.h"

namespace tessivane {

class ChromSpectrum_Display;
class FragSpectrum_Display;
class Map_Display;
class Map_DisplayManager;
class MarkerFragmentGroup;
class PrecursorSelection;
class Spectrum_Display;

class MapDisplayNewPanes {
public:
  MapDisplayNewPanes(Map_Display& pane, Map_DisplayManager& manager);

  ChromSpectrum_Display* newChromatogramViewWithChromatogramFromTo(double fromMz, double toMz);
  ChromSpectrum_Display* newChromatogramViewWithChromatogramFromMZRanges(const std::vector<Interval>& windows);
  ChromSpectrum_Display* newChromatogramViewWithFragmentChromatogramFromToForPrecursor(double fromMz, double toMz,
                                                                                     PrecursorSelection* precursor);
  ChromSpectrum_Display* newChromatogramViewWithFragmentChromatogramFromMZRangesForPrecursor(
      const std::vector<Interval>& windows, PrecursorSelection* precursor);
  Spectrum_Display* newSpectrumViewWithSpectrumFromTo(double fromTime, double toTime);
  // Precursor's fragments from fromTime to toTime (either order): for parallel fragmentation their
  // sum; else the fragment spectrum acquired in that range (failing that, nearest to its start)
  // whose precursor lies nearest to precursor's. nullptr for a run without fragment spectra, whose
  // new pane keeps its empty placeholder.
  FragSpectrum_Display* newFragmentSpectrumViewFromToForPrecursor(double fromTime, double toTime,
                                                                 PrecursorSelection* precursor);
  // The fragment ion chromatograms of group's marker.
  ChromSpectrum_Display* displayFragmentIonsChromatogramForMarkerFragmentGroup(MarkerFragmentGroup* group);

private:
  Map_Display& pane_;
  Map_DisplayManager& manager_;
};

}  // namespace tessivane
