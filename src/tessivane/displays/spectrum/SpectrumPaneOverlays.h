// SpectrumPaneOverlays - the curves laid over a spectrum pane's: adding them with a colour of the
// stack and an opacity, following the pane's displayed range, the movable overlay on top, and
// taking them out with undo and redo. The pane (SpectrumDisplayOverlays) shows their views. Owned
// by the pane's manager; main thread only.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

namespace tessivane {

class ManagedObject;
class SpectrumSingle;
class Spectrum_DisplayManager;
class UndoManager;

class SpectrumPaneOverlays {
public:
  using Overlays = std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>>;

  explicit SpectrumPaneOverlays(Spectrum_DisplayManager& manager);

  const Overlays& all() const { return overlays_; }
  // Replaces the list: the old overlays stop following the pane and leave it, the new ones follow
  // and, with the pane made, show in it. No movable overlay stays.
  void setOverlays(Overlays overlays);
  // A curve of spectrum laid over the pane's (opaque and scaled against it with a factor); none for
  // a spectrum that is gone.
  std::shared_ptr<SpectrumGraph_DisplayManager> addOverlayWithSpectrum(SpectrumSingle* spectrum,
                                                                       std::optional<double> dynamicScaleFactor);
  // Lays overlay on top with its opacity kept within (0, 1] and the next colour of the stack; nothing
  // for none or one already laid over.
  void addOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay,
                  double opacity = SpectrumGraph_DisplayManager::defaultOverlayOpacity);
  // Takes overlay out (its view entity deleted); with an undo manager, Undo lays its spectrum over
  // again with its scale factor and Redo takes the top overlay out again.
  void removeOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay, UndoManager* undo);
  void removeAllOverlays(UndoManager* undo);
  // The overlay that lies on top in a draggable view, or none.
  const std::shared_ptr<SpectrumGraph_DisplayManager>& movableOverlay() const { return movableOverlay_; }
  // Moves overlay to the top and makes it the movable one; none resets it. Overlays are taken by
  // value: callers pass elements of all(), which these change.
  void setMovableOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay);
  // When the movable overlay's spectrum or its run is about to be deleted every overlay goes; any
  // other overlay whose spectrum or run goes is taken out alone. No undo: what it showed is gone.
  void removeOverlaysOfDeletedObjects(const std::vector<ManagedObject*>& objects);
  // The overlays' views laid anew (after a zoom).
  void layOverlaysAgain();
  // What brings a removed overlay back, also after its spectrum was deleted.
  struct OverlayUndoData {
    SpectrumGraph_DisplayManager::SpectrumRestoration spectrum;
    std::optional<double> dynamicScaleFactor;
  };
  void undoRemoveOverlayWithData(const OverlayUndoData& data, UndoManager* undo);

private:
  void followByOverlay(const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay);
  void stopFollowingByOverlay(const SpectrumGraph_DisplayManager& overlay);

  Spectrum_DisplayManager& manager_;
  Overlays overlays_;
  std::shared_ptr<SpectrumGraph_DisplayManager> movableOverlay_;
  std::vector<std::pair<const SpectrumGraph_DisplayManager*, Subscription>> overlaysFollowing_;
};

}  // namespace tessivane
