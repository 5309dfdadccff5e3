// MapImageDrawing - the image of a map pane: its map data coloured into an RGBA image of one pixel
// per cell (or taken as a fill's worker thread coloured it), coloured again when only the staining
// bounds change, into the image shown before where nothing else holds it. Owned by its display
// manager; main thread only.
#pragma once

#include <optional>
#include <vector>

#include <QtCore/QSize>
#include <QtGui/QImage>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "foundations/Interval.h"
#include "tessivane/displays/chromatogram/MapImageColouring.h"
#include "tessivane/displays/chromatogram/rules/MapColouring.h"
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"

namespace tessivane {

class MapView_DisplayManager;

class MapImageDrawing {
public:
  explicit MapImageDrawing(MapView_DisplayManager& manager);

  // Colours the map data over x0 to x1 by y0 to y1 and shows it: in the pane's staining bounds,
  // else the stored map's intensities, else those of the cells shown.
  void drawMapData(double x0, double x1, double y0, double y1);
  // Colours every pixel of the shown image again for interval.
  void normalizeMapImageToIntensityRange(Interval interval);
  // Adopts data as the manager's map data, drawn from coloured where nothing that decides its
  // pixels changed since it was coloured.
  void setMapDataColouredAhead(const ChromatogramMapDataDictionary& data, std::optional<ColouredMapImage> coloured);
  // The view shows shown now: previous is free to colour the next image into, and a spare of
  // shown's size is made on a worker thread where there is none.
  void imageReplaced(QImage previous, const QImage& shown);

  // The run's own map where it fills what the present data leaves (the empty record where not).
  ChromatogramMapDataDictionary ownMapForColouring() const;
  // The staining interval of the pane's own bounds; nullopt where it comes from the map's cells.
  std::optional<Interval> paneStainingInterval() const;
  MapColouringStyle colouringStyle() const;

private:
  // The map data a draw colours from, kept alive with the grids that point into it: the present
  // data first, then the run's own map.
  struct ColouringSources {
    ChromatogramMapDataDictionary present;
    ChromatogramMapDataDictionary own;
    std::vector<MapDataGrid> grids;
  };
  std::optional<ColouringSources> colouringSources() const;
  // Makes a spare image of the size and format on a worker thread, for the next colouring to take.
  void prepareSpareImage(QSize size, QImage::Format format);

  MapView_DisplayManager& manager_;
  // A completed fill's image coloured ahead, for the draw of its map data to take.
  std::optional<ColouredMapImage> colouredInAdvance_;
  // The image shown before the present one, coloured into again when nothing else holds it.
  QImage spareImage_;
};

}  // namespace tessivane
