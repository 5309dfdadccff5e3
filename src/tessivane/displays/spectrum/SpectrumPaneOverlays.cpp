/*
 * Keeps the curves laid over a spectrum pane: their stacking order, the one the user can move, and
 * the observations by which they follow the pane's data bounds. The list runs from bottom to top,
 * and the movable overlay, when set, is in it. Each change updates the list and, if the pane's
 * view is loaded, the overlay views with it, then invalidates the manager's state. Adding and
 * removing through this class also keeps the observations in step, one per overlay. Removal can
 * register an undo that lays the spectrum over again from recorded data.
 */
#include "tessivane/displays/spectrum/SpectrumPaneOverlays.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundations/AttributesCopyDelete.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumOverlayRules.h"
#include "tessivane/drawing/ColorManager.h"

namespace tessivane {

namespace PaneOverlayRules = SpectrumOverlayRules;

SpectrumPaneOverlays::SpectrumPaneOverlays(Spectrum_DisplayManager& manager) : manager_(manager) {}

std::shared_ptr<SpectrumGraph_DisplayManager> SpectrumPaneOverlays::addOverlayWithSpectrum(SpectrumSingle* spectrum,
                                                                                           std::optional<double> dynamicScaleFactor) {
  if (spectrum == nullptr || spectrum->isDeleted()) {
    logInfo(displaysLogCategory, "No spectrum was laid over the pane: the spectrum is gone.");
    return nullptr;
  }
  auto overlay = std::make_shared<SpectrumGraph_DisplayManager>(std::string(Spectrum_DisplayManager::overlayViewNib), spectrum);
  overlay->setDataCollection(manager_.dataCollection());
  // A given scale factor is set before the overlay is added, and such a curve gets the opacity
  // meant for scaled overlays; without one the default opacity applies.
  if (dynamicScaleFactor) {
    overlay->setDynamicScaleValue(*dynamicScaleFactor);
    addOverlay(overlay, PaneOverlayRules::scaledOpacity);
  } else {
    addOverlay(overlay);
  }
  overlay->drawSpectrum();
  if (Spectrum_Display* pane = manager_.loadedPane()) pane->paneLayout().layoutSpectrumPane();
  manager_.redrawSpectrum();
  // Brings the new curve to the pane's bounds as they stand after the redraw; later changes reach
  // it through the observation made in followByOverlay.
  overlay->followDisplayedDataBoundsOf(manager_);
  return overlay;
}

void SpectrumPaneOverlays::addOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay, double opacity) {
  // A curve already in the list is left as it is, so it cannot be stacked, coloured or observed
  // twice.
  if (overlay == nullptr || std::ranges::find(overlays_, overlay) != overlays_.end()) return;
  followByOverlay(overlay);
  overlay->setDisplayedDataBounds(manager_.displayedDataBounds());
  const std::vector<QColor> stack = ColorManager(UserDefaults::standard()).colorStack();
  // The count is taken before the curve is appended, so the first overlay asks for the colour of
  // position 0. When the rules give no number, the curve keeps the line colour it has.
  if (const std::optional<std::size_t> number = PaneOverlayRules::colourNumber(overlays_.size(), stack.size())) {
    const QColor& colour = stack[*number];
    overlay->setLineColor(Color::sRGB(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()));
  }
  overlay->setAlpha(PaneOverlayRules::clampedOpacity(opacity));
  overlays_.push_back(overlay);
  if (Spectrum_Display* pane = manager_.loadedPane()) pane->overlays().addViewOfOverlay(*overlay);
  manager_.invalidateState();
}

// Replaces the whole list, whose entries must not be null. Unlike addOverlay it sets no colour,
// opacity or bounds: the curves keep their own, as decoded or relaid ones need. The comparison is
// by pointer and order, so the same curves in another order count as a change.
void SpectrumPaneOverlays::setOverlays(std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> overlays) {
  if (overlays == overlays_) return;
  Spectrum_Display* pane = manager_.loadedPane();
  // The movable overlay is given up while its view is still in the pane, because that step
  // exchanges the view; afterwards no overlay is movable.
  if (movableOverlay_ != nullptr) setMovableOverlay(nullptr);
  for (const auto& overlay : overlays_) {
    stopFollowingByOverlay(*overlay);
    if (pane != nullptr) pane->overlays().removeViewOfOverlay(*overlay);
  }
  overlays_ = std::move(overlays);
  for (const auto& overlay : overlays_) {
    followByOverlay(overlay);
    if (pane != nullptr) pane->overlays().addViewOfOverlay(*overlay);
  }
  manager_.invalidateState();
}

void SpectrumPaneOverlays::followByOverlay(const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay) {
  // Dropping an earlier observation first keeps it at one per overlay, however often this is
  // called.
  stopFollowingByOverlay(*overlay);
  std::weak_ptr<SpectrumGraph_DisplayManager> follower = overlay;
  const std::string key(DisplayPane_DisplayManager::displayedDataBoundsKey);
  // The observation holds the curve weakly, so following does not keep it alive. The raw pointer
  // beside it serves only as a key for finding the entry again and is not dereferenced.
  overlaysFollowing_.emplace_back(overlay.get(), manager_.observe(key, [this, follower](const Change&) {
    if (const auto laidOver = follower.lock()) laidOver->followDisplayedDataBoundsOf(manager_);
  }));
}

void SpectrumPaneOverlays::stopFollowingByOverlay(const SpectrumGraph_DisplayManager& overlay) {
  std::erase_if(overlaysFollowing_, [&overlay](const auto& following) { return following.first == &overlay; });
}

void SpectrumPaneOverlays::setMovableOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay) {
  // Only a curve already laid over the pane can become movable; null passes and just ends the
  // present one.
  if (overlay != nullptr && std::ranges::find(overlays_, overlay) == overlays_.end()) return;
  Spectrum_Display* pane = manager_.loadedPane();
  // The former overlay returns to an ordinary view before the new one is raised, so two curves are
  // not drawn as top overlay at once. It keeps its place in the list.
  if (const std::shared_ptr<SpectrumGraph_DisplayManager> former = movableOverlay_) {
    movableOverlay_ = nullptr;
    former->setDrawsAsTopOverlay(false);
    if (pane != nullptr) pane->overlays().exchangeViewOfOverlay(*former, false);
  }
  movableOverlay_ = overlay;
  if (overlay != nullptr) {
    // The movable curve goes to the top: with A, B, C, choosing A gives B, C, A. The list is not
    // empty here, since membership was checked above.
    if (overlays_.back() != overlay) {
      std::erase(overlays_, overlay);
      overlays_.push_back(overlay);
    }
    if (pane != nullptr) pane->overlays().exchangeViewOfOverlay(*overlay, true);
  }
  if (pane != nullptr) pane->overlays().movableOverlayChanged();
  manager_.invalidateState();
}

// The pointer is taken by value, so the curve lives until the end even when the list held the last
// other reference and the argument came from the list itself.
void SpectrumPaneOverlays::removeOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay, UndoManager* undo) {
  if (overlay == nullptr || std::ranges::find(overlays_, overlay) == overlays_.end()) return;
  std::optional<OverlayUndoData> undoData;
  // The undo data is collected while the curve still has its view entity, which is detached and
  // deleted further down. Without an undo manager or a spectrum nothing is recorded. A scale of 0
  // is stored as none, so undo then adds the curve unscaled.
  if (SpectrumSingle* laid = overlay->spectrum(); laid != nullptr && undo != nullptr) {
    undoData.emplace();
    undoData->spectrum.spectrumID = laid->objectID();
    if (Expected<ObjectDictionary> dictionary = objectAsDictionary(*laid)) undoData->spectrum.spectrumDictionary = std::move(*dictionary);
    undoData->spectrum.spectrumData = laid->dataArray();
    if (overlay->dynamicScaleValue() != 0.0) undoData->dynamicScaleFactor = overlay->dynamicScaleValue();
  }
  if (movableOverlay_ == overlay) setMovableOverlay(nullptr);
  Spectrum_Display* pane = manager_.loadedPane();
  if (pane != nullptr) pane->overlays().removeViewOfOverlay(*overlay);
  stopFollowingByOverlay(*overlay);
  if (SpectrumView* view = overlay->spectrumView(); view != nullptr && view->managedObjectContext() != nullptr) {
    ManagedObjectContext* context = view->managedObjectContext();
    // The curve lets go of the view entity before it is deleted, so that it is not left pointing
    // at it. A failed deletion is logged and the overlay is removed all the same.
    overlay->setSpectrumView(nullptr);
    if (Expected<void> deleted = context->deleteObject(view); !deleted)
      logError(displaysLogCategory, "The view of a removed overlay stays: " + deleted.error().message());
  }
  std::erase(overlays_, overlay);
  manager_.invalidateState();
  if (!undoData) return;
  // The undo step holds the manager weakly: it does not keep a closed pane alive and does nothing
  // once the pane is gone.
  std::weak_ptr<DisplayPane_DisplayManager> weak = manager_.weak_from_this();
  undo->registerUndo(&manager_, [weak, data = *undoData, undo] {
    if (auto pane = std::dynamic_pointer_cast<Spectrum_DisplayManager>(weak.lock())) pane->overlayCurves().undoRemoveOverlayWithData(data, undo);
  });
  undo->setActionName(std::string(Spectrum_DisplayManager::removeOverlayActionName));
}

void SpectrumPaneOverlays::undoRemoveOverlayWithData(const OverlayUndoData& data, UndoManager* undo) {
  ManagedObjectContext* context = manager_.environment().mainContext;
  SpectrumSingle* spectrum = context != nullptr ? SpectrumGraph_DisplayManager::restoredSpectrum(data.spectrum, *context) : nullptr;
  if (spectrum == nullptr) {
    logInfo(displaysLogCategory, "The removed overlay is not laid over again: its spectrum is gone.");
    return;
  }
  // The restored curve is a new one on top of the stack, not at its former place: removing B from
  // A, B, C and undoing gives A, C, B.
  if (addOverlayWithSpectrum(spectrum, data.dynamicScaleFactor) == nullptr || undo == nullptr) return;
  // Redo takes the top overlay out again.
  std::weak_ptr<DisplayPane_DisplayManager> weak = manager_.weak_from_this();
  undo->registerUndo(&manager_, [weak, undo] {
    auto pane = std::dynamic_pointer_cast<Spectrum_DisplayManager>(weak.lock());
    if (pane != nullptr && !pane->overlays().empty()) pane->overlayCurves().removeOverlay(pane->overlays().back(), undo);
  });
}

void SpectrumPaneOverlays::removeAllOverlays(UndoManager* undo) {
  // Removes from the top down, each with its own undo step. Undone in reverse, A, B, C comes back
  // as A first and C last, in the old order. The size check ends the loop should a removal change
  // nothing.
  while (!overlays_.empty()) {
    const std::size_t before = overlays_.size();
    removeOverlay(overlays_.back(), undo);
    if (overlays_.size() == before) break;
  }
}

void SpectrumPaneOverlays::removeOverlaysOfDeletedObjects(const std::vector<ManagedObject*>& objects) {
  // An overlay goes when its own spectrum or the run of that spectrum is among the objects; one
  // without a spectrum stays.
  const auto goes = [&objects](const SpectrumGraph_DisplayManager& overlay) {
    SpectrumSingle* laid = overlay.spectrum();
    if (laid == nullptr) return false;
    const ManagedObject* run = laid->chromatogram();
    return std::ranges::any_of(objects, [&](const ManagedObject* object) { return object == laid || (run != nullptr && object == run); });
  };
  // Losing the movable overlay's spectrum clears all the overlays, not just that one. No undo is
  // given, as the spectrum to restore is being deleted.
  if (movableOverlay_ != nullptr && goes(*movableOverlay_)) {
    removeAllOverlays(nullptr);
    return;
  }
  // Collected first, because removeOverlay erases from the list this loop walks.
  std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> going;
  for (const auto& overlay : overlays_)
    if (goes(*overlay)) going.push_back(overlay);
  for (const auto& overlay : going) removeOverlay(overlay, nullptr);
}

// The list is emptied in between because setOverlays ignores an equal list. The copy keeps the
// curves alive meanwhile; their order survives, but the movable choice does not.
void SpectrumPaneOverlays::layOverlaysAgain() {
  std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> kept = overlays_;
  setOverlays({});
  setOverlays(std::move(kept));
}

}  // namespace tessivane
