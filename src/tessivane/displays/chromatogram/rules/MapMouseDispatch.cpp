/*
 * Picks the action for a press by testing conditions in a fixed order, in which the click count
 * outranks the keys and Option's pairs come before Option alone.
 */
#include "tessivane/displays/chromatogram/rules/MapMouseDispatch.h"

namespace tessivane {

MapMouseAction chooseMapMouseAction(int clickCount, MapPressKeys keys, bool markersShown) {
  if (clickCount >= 2) return MapMouseAction::restoreFormerView;
  // Shift is tested before Command, so all three keys together zoom with proportions kept.
  if (keys.option && keys.shift) return MapMouseAction::zoomKeepingProportions;
  if (keys.option && keys.command) return MapMouseAction::chromatogramOrSpectrum;
  if (keys.option) return MapMouseAction::zoom;
  if (keys.command) return MapMouseAction::measure;
  return markersShown ? MapMouseAction::awaitMarkerClick : MapMouseAction::selectArea;
}

}  // namespace tessivane
