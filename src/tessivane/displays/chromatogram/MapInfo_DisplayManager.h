// MapInfo_DisplayManager - the info layer of a map pane: the markers that tie the map to the
// displays linked with it, drawn in a layer over the map in map data coordinates (x m/z, y time).
//   "ChromMap" (9): a vertical band over the m/z window of the linked chromatogram trace;
//   "SpectrumMap" (10): a horizontal band over the time range of the linked spectrum;
//   "IonGroupMap" (13), "PrecursorMap" (11), "DatabaseSearchMap" (12): ovals at the objects of the
//   linked display, in that order; "MarkerMap" (20): ovals of molecular markers, in front.
// Bands live in the layer's managed group "linkRepresentation" and, per link, in the link's
// "DrawElements", so that redrawing the ovals keeps them; the ovals are the layer's draw elements.
// Ovals come from linked displays that are MapMarkerSources. Markers are sized in view points
// (ovals 11 or 9, bands at least 3) turned into data units by the layer's transform.
//
// Owned by the map pane's controller; the layer widget is made on first use and placed by the
// pane over the map. Main thread only.
#pragma once

#include <string_view>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "foundations/Interval.h"
#include "tessivane/displays/chromatogram/rules/MapMarkerGeometry.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class Link;
class Map_DisplayManager;
class SpectrumSingle;

class MapInfo_DisplayManager : public QObject {
public:
  static constexpr std::string_view linkRepresentationKey = "linkRepresentation";
  static constexpr int sizeOfIdentifiedPrecursorMarker = 11;
  static constexpr int sizeOfUnidentifiedPrecursorMarker = 9;

  explicit MapInfo_DisplayManager(Map_DisplayManager& map);
  ~MapInfo_DisplayManager() override;
  MapInfo_DisplayManager(const MapInfo_DisplayManager&) = delete;
  MapInfo_DisplayManager& operator=(const MapInfo_DisplayManager&) = delete;

  // The layer, made on first use.
  DrawContainer* view();
  DrawContainer* viewIfLoaded() const { return view_; }

  // The bands, then the ovals.
  void drawInfoLabels();
  // The band of every "ChromMap" link, then of every "SpectrumMap" link.
  void drawMapLinkMarker();
  // The band of one link over spectrum, or (nullptr) over what the linked spectrum pane shows.
  void drawMapLinkMarkerForSpectrum(SpectrumSingle* spectrum, Link& link);
  // The band of a chromatogram link over an m/z window its pane does not show yet.
  void drawMapLinkMarkerForChromatogramOfInterval(Interval window, Link& link);
  // All ovals anew, the molecular markers' included.
  void drawIonMarker();
  // The molecular markers' ovals in front of the present ones.
  void drawMarkerLabels();
  // Takes the band of a link that is unregistered out of the layer.
  void removeLinkRepresentation(Link& link);

  // A square of `points` view points in data units (m/z, time), by the layer's transform.
  DataExtent dataExtentOfPoints(double points);

private:
  void placeBand(const Rect& band, Link& link);

  Map_DisplayManager& map_;
  QPointer<DrawContainer> view_;
};

}  // namespace tessivane
