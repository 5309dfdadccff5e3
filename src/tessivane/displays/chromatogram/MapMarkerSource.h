// MapMarkerSource - what a display linked to a map gives the map's ovals: the precursors of its
// fragment spectra, its identifications, its ions or its molecular markers, each at its map point
// (m/z, time) with the look of its oval. The displays of those objects implement it, and the map's
// info layer asks every display linked to it by a marking kind ("PrecursorMap", "DatabaseSearchMap",
// "IonGroupMap", "MarkerMap"); a linked display that does not implement it contributes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class Chromatogram;

struct MapOval {
  enum class Look {
    identified,    // an identified precursor or identification: large, green
    unidentified,  // one without identification: small, red
    linkColour,    // an ion: large, in the link's colour
    markerDetected,    // a molecular marker detected with a high score: large, system green
    markerCorrelated,  // detected with a lower score and at least 3 correlated fragments
    markerWeak,        // detected with a lower score and fewer fragments
  };
  Point point;  // m/z, time; a time of 0 means none, and gets no oval
  Look look = Look::identified;
};

class MapMarkerSource {
public:
  virtual ~MapMarkerSource() = default;
  // The ovals for a link of `kind` to the map of `run` (molecular markers take their time in it).
  virtual std::vector<MapOval> mapOvals(std::int64_t kind, Chromatogram* run) const = 0;
};

}  // namespace tessivane
