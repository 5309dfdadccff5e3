// Spectrum_Display - drops of other panes and of protein rows: spectrum, chromatogram, map and
// sequence panes are linked, a reference group or a norm protein is set on the shown spectrum's run
// (removed with Option), and a marker group is characterised in that run. Linkage types come from
// panes of this application only, and so do protein rows; scripted links reach the same code with
// the mask 8. Also the zoom of the pane's views to new data bounds.
#include <QtCore/QMimeData>

#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/framework/ChromatogramDropFlows.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/spectrum/DragSourceRuns.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneDropRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace {
namespace SpectrumDrops = SpectrumPaneDropRules;

std::optional<SpectrumDrops::DropType> firstSpectrumPaneType(const DragInfo& info) {
  if (info.mimeData == nullptr) return std::nullopt;
  for (const SpectrumDrops::DropType type : SpectrumDrops::order())
    if (info.mimeData->hasFormat(pasteboardType(SpectrumDrops::typeName(type)))) return type;
  return std::nullopt;
}

bool isRangeLinkage(SpectrumDrops::DropType type) {
  return type == SpectrumDrops::DropType::spectrumLinkage || type == SpectrumDrops::DropType::fragmentLinkage;
}
}  // namespace

bool Spectrum_Display::handlePaneDrag(QEvent* event) {
  return routePaneDragEvent(*event, *this,
                            PaneDropHandlers{
                                .offersPaneType = [this](const DragInfo& info) { return offersDropType(info); },
                                .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
                                .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
                                .concludeDragOperation = [this](const DragInfo& info) { concludeDragOperation(info); },
                            });
}

bool Spectrum_Display::offersDropType(const DragInfo& info) const { return firstSpectrumPaneType(info).has_value(); }

std::uint32_t Spectrum_Display::draggingEntered(const DragInfo& info) {
  const std::optional<SpectrumDrops::DropType> type = firstSpectrumPaneType(info);
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = source != nullptr ? source->displayManager() : nullptr;
  Chromatogram* run = chromatogramOfShownSpectrum();
  const SpectrumDrops::HoverFacts facts{
      .sourceIsSpectrumPaneOtherThanThis =
          source != nullptr && source != this && (isExactlySpectrumPane(source) || isFragmentSpectrumPane(source)),
      .sourceSpectrumInThisRun = run != nullptr && runOfDraggedPane(sourceManager) == run,
      .sourceMapOfThisRun = run != nullptr && runOfDraggedMap(sourceManager) == run,
      .hasChromatogram = run != nullptr,
      .hasParallelFragmentation = ChromatogramDropFlows::hasParallelFragmentation(run),
  };
  // Everything the pane takes comes from inside the application.
  return ChromatogramDropFlows::answerHover(
      *this, type && source != nullptr ? SpectrumDrops::hover(*type, facts) : ChromatogramDropRules::refuse());
}

bool Spectrum_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  const std::optional<SpectrumDrops::DropType> type = firstSpectrumPaneType(info);
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = source != nullptr ? source->displayManager() : nullptr;
  if (!type || sourceManager == nullptr) return false;
  Chromatogram* run = chromatogramOfShownSpectrum();
  const bool option = ChromatogramDropRules::isOptionDrag(info.sourceOperationMask);
  switch (*type) {
    case SpectrumDrops::DropType::labelFragmentIons: return performSequenceDrop(info);
    case SpectrumDrops::DropType::molecularReferencesLinkage: {
      if (run == nullptr) return false;
      auto* group = dynamic_cast<MolecularReferenceGroup*>(ChromatogramDropFlows::shownStoredObject(*sourceManager));
      if (!option && group == nullptr) return false;
      run->setMolecularReferenceGroup(option ? nullptr : group);
      displayTitleOfContent();
      return !option;
    }
    case SpectrumDrops::DropType::proteinIDObjects:
    case SpectrumDrops::DropType::proteinObjects:
      return ChromatogramDropFlows::dropNormProtein(run,
                                                    *type == SpectrumDrops::DropType::proteinIDObjects
                                                        ? ChromatogramDropFlows::NormProteinKind::proteinID
                                                        : ChromatogramDropFlows::NormProteinKind::protein,
                                                    info.mimeData, option, this);
    case SpectrumDrops::DropType::molecularMarkerGroupLinkage:
      return run != nullptr && characterizeMarkersOfSource(*sourceManager, {run}, option);
    default: break;
  }
  // The links of other panes.
  if (source == this) return false;
  const bool sourceOfThisRun = run != nullptr && (*type == SpectrumDrops::DropType::mapLinkage ? runOfDraggedMap(sourceManager) == run
                                                                                : runOfDraggedPane(sourceManager) == run);
  const std::optional<LinkKind> kind = SpectrumDrops::linkKind(*type, info.sourceOperationMask, sourceOfThisRun);
  if (!kind || !Link::make(sourceManager, &manager_)->registerForLink(LinkKinds::value(*kind), true)) return false;
  if (!isRangeLinkage(*type)) return true;
  // The linked pane's range is taken over at once.
  const Rect range = sourceManager->displayedDataBounds();
  if (*kind == LinkKind::XYAxis)
    manager_.drawSpectrumFromXToXFromYToYConsideringLabels(range.x, range.maxX(), range.y, range.maxY(), false);
  else
    manager_.drawSpectrumFromXToXConsideringLabels(range.x, range.maxX(), false);
  return true;
}

void Spectrum_Display::concludeDragOperation(const DragInfo& info) {
  if (info.mimeData == nullptr) return;
  for (const SpectrumDrops::DropType type : SpectrumDrops::order()) {
    if (!SpectrumDrops::resetsCursorsAfterDrag(type) || !info.mimeData->hasFormat(pasteboardType(SpectrumDrops::typeName(type)))) continue;
    // Qt keeps no cursor rectangles: the cursors go back to the default until the pointer moves.
    unsetCursor();
    if (DisplayPane* source = sourcePaneOf(info)) source->unsetCursor();
    return;
  }
}

void Spectrum_Display::scaleSpectrumViewsToDataBounds(const Rect& bounds) {
  DrawContainer* curve = viewOfSpectrum();
  if (curve == nullptr) return;
  curve->zoomToDataBounds(bounds);
  if (DrawContainer* xAxis = viewOfXAxis())
    xAxis->zoomXAxisToDataBounds(bounds, Rect{static_cast<double>(curve->x() - xAxis->x()), 0.0,
                                              static_cast<double>(curve->width()), 0.0});
  if (DrawContainer* yAxis = viewOfYAxis()) {
    const double curveBottomInYAxis = (yAxis->y() + yAxis->height()) - (curve->y() + curve->height());
    yAxis->zoomYAxisToDataBounds(bounds, Rect{0.0, curveBottomInYAxis, 0.0, static_cast<double>(curve->height())});
  }
  if (const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay = manager_.movableOverlay())
    if (DrawContainer* overlayCurve = overlay->curveViewIfLoaded()) overlayCurve->zoomToDataBounds(bounds);
}

}  // namespace tessivane
