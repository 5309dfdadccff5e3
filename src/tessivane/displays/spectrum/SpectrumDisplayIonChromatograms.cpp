/*
 * Turns the drawings of a spectrum pane's selection layer into m/z intervals and hands them to the
 * manager's ion chromatograms. Each drawing is first reduced to a region record, the rule class
 * derives the intervals from the whole list, and the caller's checks then decide whether the
 * result may be used. An empty optional means stop, and no chromatogram is requested.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayIonChromatograms.h"

#include <memory>
#include <variant>

#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumPaneIonChromatograms.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/IonChromatogramRanges.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane {

namespace {

// A drawing that is no DrawPrimitive is marked as such, while a primitive whose graphic is not a
// path keeps the record's defaults, so the rules can tell the two cases apart.
IonChromatogramRanges::SelectedRegion regionOf(const Drawable& drawing) {
  const auto* primitive = dynamic_cast<const DrawPrimitive*>(&drawing);
  if (primitive == nullptr) return {.isPrimitive = false};
  const auto* path = std::get_if<BezierPath>(&primitive->graphic());
  if (path == nullptr) return {};
  const QRectF bounds = path->path.boundingRect();
  return {.pathBounds = Rect{bounds.x(), bounds.y(), bounds.width(), bounds.height()}};
}

}  // namespace

SpectrumDisplayIonChromatograms::SpectrumDisplayIonChromatograms(Spectrum_Display& pane, Spectrum_DisplayManager& manager,
                                                                 DrawContainer& selectionLayer)
    : pane_(pane), manager_(manager), selectionLayer_(selectionLayer) {}

void SpectrumDisplayIonChromatograms::multipleIonChromatogram() {
  if (const std::optional<std::vector<Interval>> ranges = ionChromatogramRanges([] { return true; }))
    manager_.ionChromatograms().showLinkedIonChromatogram(*ranges);
}

std::optional<std::vector<Interval>> SpectrumDisplayIonChromatograms::ionChromatogramRanges(const std::function<bool()>& checks) {
  std::vector<IonChromatogramRanges::SelectedRegion> regions;
  for (const std::shared_ptr<Drawable>& drawing : selectionLayer_.drawElements())
    regions.push_back(drawing != nullptr ? regionOf(*drawing) : IonChromatogramRanges::SelectedRegion{.isPrimitive = false});
  std::optional<std::vector<Interval>> ranges = IonChromatogramRanges::rangesOfRegions(regions);
  // The checks run once the ranges exist and before the empty selection is looked at, so a pane
  // whose checks fail shows no warning from here.
  if (!ranges || !checks()) return std::nullopt;
  if (regions.empty()) {
    pane_.presentWarning(QString::fromUtf8(noSelectionsMessage), QString::fromUtf8(noSelectionsInformation));
    return std::nullopt;
  }
  return ranges;
}

}  // namespace tessivane
