// MapDisplaySheets - the shared sheets of a map pane: the chromatogram of an m/z range (or the base
// peak or total ion trace) and the spectrum of a time range, each shown in the pane linked to the
// map ("ChromMap", "SpectrumMap") or in a new one below it, linked to it; and the zoom to typed
// m/z and time ranges. The map that asked receives the sheet's return code; a map removed while
// its sheet was open receives nothing. Owned by its pane; main thread only.
#pragma once

class QDialog;

namespace tessivane {

class Map_Display;
class Map_DisplayManager;

class MapDisplaySheets {
public:
  MapDisplaySheets(Map_Display& pane, Map_DisplayManager& manager);

  // The chromatogram sheet, in its fragment form for the fragment traces of a run with parallel
  // fragmentation (a map without run, or fragment form without it: an alert instead); its choice
  // shows in the linked chromatogram pane, else in a new one below the map, linked to it.
  void displayChromatogramPanel(bool fragment);
  // The spectrum sheet (a run without spectra: an alert instead); the sum shows in the linked
  // spectrum pane, else in a new one below the map, linked to it.
  void displaySpectrumPanel();
  void zoomPanel();
  // Shows the m/z and time ranges typed into the zoom sheet: a blank field keeps its end of the
  // shown range, reversed entries are turned round, a field that is no number changes nothing.
  void zoomFromPanel(const QDialog& sheet);

private:
  Map_Display& pane_;
  Map_DisplayManager& manager_;
};

}  // namespace tessivane
