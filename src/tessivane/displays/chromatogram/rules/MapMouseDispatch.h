// MapMouseDispatch - which action a press in a map's region starts, by click count and the logical
// modifier keys held.
#pragma once

namespace tessivane {

struct MapPressKeys {
  bool option = false;
  bool command = false;
  bool shift = false;
};

enum class MapMouseAction {
  restoreFormerView,       // two or more clicks
  zoomKeepingProportions,  // Option and Shift
  chromatogramOrSpectrum,  // Option and Command
  zoom,                    // Option
  measure,                 // Command
  awaitMarkerClick,        // plain, with markers of linked displays on the map: wait for the release
  selectArea,              // plain, or a press that was not released in time on markers
};

// The first rule that applies: a double click; Option with Shift; Option with Command; Option;
// Command; else plain, which waits for a marker click only while markers are shown.
MapMouseAction chooseMapMouseAction(int clickCount, MapPressKeys keys, bool markersShown);

}  // namespace tessivane
