// ChromatogramMap_DisplayManager - the controller of the map pane a data collection shows for a run
// (view type "ChromatogramMapView"). On top of the map pane's controller it keeps overlay maps: the
// maps of other runs, each held by a map controller marked as overlay, in stacking order (the last
// on top). Every range the run's map is drawn over is drawn by the overlays too, and the pane's map
// view shows a composition made at paint time: the run's map, then each overlay's map at the
// overlay's alpha. Overlays draw into the pane's map view, so a new image of any of them composes
// the picture again. Re-colouring the run's map through its staining controls shows it alone; the
// pane composes the overlays back once the slider is released. Overlays whose runs are about to be
// deleted are dropped; an overlay taken out deletes its stored map. Closing the pane only lets go of
// its overlays; their maps go with it only where no collection saves the pane.
//
// On the pasteboard the pane is one promised item, "MapLinkage", made only when a receiver asks: the
// run's map (its URI) and the displayed range, never an archive of the pane; receivers within the
// application act on the dragged pane itself.
//
// Saved state adds "overlays": an array with the saved state of each overlay (the pane-kind
// registry's form, one archive per overlay). An entry that is not a map controller's archive, or
// does not decode, is left out with a log line; the other overlays stay.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/chromatogram/Map_DisplayManager.h"

namespace tessivane {

class ChromatogramMap_DisplayManager : public Map_DisplayManager {
public:
  static constexpr std::string_view className = "ChromatogramMap_DisplayManager";
  static constexpr std::string_view chromatogramMapNib = "ChromatogramMapView";
  static constexpr std::string_view overlaysKey = "overlays";
  static constexpr std::string_view mapLinkageType = "MapLinkage";

  using Overlays = std::vector<std::shared_ptr<MapView_DisplayManager>>;

  explicit ChromatogramMap_DisplayManager(std::string nibName = std::string(chromatogramMapNib),
                                          Chromatogram* chromatogram = nullptr);
  ~ChromatogramMap_DisplayManager() override;

  const Overlays& overlays() const { return overlays_; }
  // The overlays become these (each marked as overlay), and the map is composed again.
  void setOverlays(Overlays overlays);
  // Lays an overlay on top of the others (marked as overlay); nothing for one already here.
  void addOverlay(std::shared_ptr<MapView_DisplayManager> overlay);
  // Takes an overlay out and deletes its stored map; nothing for one that is not here.
  void removeOverlay(MapView_DisplayManager* overlay);
  // Makes an overlay the topmost; nothing for one that is not here.
  void moveOverlayToTop(MapView_DisplayManager* overlay);
  MapView_DisplayManager* topmostOverlay() const { return overlays_.empty() ? nullptr : overlays_.back().get(); }
  // Whether the run was acquired with parallel fragmentation (the MS/MS chromatogram menu is shown).
  bool hasMSMSChromatogramMenu() const override;

  // The run's kind and name, which the pane's information shows.
  std::string kindOfObject() const override;
  std::string objectName() const override;

  // The run's map, then each overlay over the same range.
  void drawMapFromXToXFromYToY(double x0, double x1, double y0, double y1) override;
  // Composes the pane's picture when source is this controller or one of its overlays.
  void newImageFromSource(MapView_DisplayManager& source) override {
    newImageFromSource(source, ignoringOverlaysInNewImages_);
  }
  void newImageFromSource(MapView_DisplayManager& source, bool ignoringOverlays);
  // The run's map re-coloured to the interval, shown without the overlays: the staining controls'
  // form.
  void normalizeMapImageToIntensityRange(Interval interval) override { normalizeMapImageToIntensityRange(interval, true); }
  void normalizeMapImageToIntensityRange(Interval interval, bool ignoringOverlays);
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;
  // Takes over the range of another chromatogram map pane and copies of its overlays, each with a
  // stored map of its own (the same runs, group, colours, staining and opacity).
  void mutateToViewController(DisplayPane_DisplayManager& other) override;
  // The pane's pasteboard item: "MapLinkage" only, promised (pasteboardWriter). Its bytes are a
  // keyed archive of the map's URI ("chromatogramMapURI") and the displayed range
  // ("displayedDataBounds").
  std::string_view linkageType() const override { return mapLinkageType; }
  Data pasteboardData() const override;

  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;

protected:
  DisplayPane* makeView() override;
  // The run's map image is no change of the pane: it follows from the range, which is saved.
  bool mapImageChangesState() const override { return false; }

private:
  bool isThisOrAnOverlay(const MapView_DisplayManager& source) const;
  Overlays::iterator findOverlay(const MapView_DisplayManager* overlay);
  // Marks the overlay and lets it draw into the pane's map view once the pane is made.
  void attachOverlay(MapView_DisplayManager& overlay);
  // The pane's controls follow the list; the state is invalidated.
  void overlaysChanged();

  Overlays overlays_;
  bool ignoringOverlaysInNewImages_ = false;
};

}  // namespace tessivane
