// Spectrum_Display and FragSpectrum_Display - the action that turns the selected m/z regions into
// one multiple-ion chromatogram, or one fragment chromatogram per precursor selection, shown in the
// linked chromatogram panes (SpectrumPaneIonChromatograms.cpp).
#include <memory>

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/IonChromatogramRanges.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

namespace {

IonChromatogramRanges::SelectedRegion regionOf(const Drawable& drawing) {
  const auto* primitive = dynamic_cast<const DrawPrimitive*>(&drawing);
  if (primitive == nullptr) return {.isPrimitive = false};
  const auto* path = std::get_if<BezierPath>(&primitive->graphic());
  if (path == nullptr) return {};
  const QRectF bounds = path->path.boundingRect();
  return {.pathBounds = Rect{bounds.x(), bounds.y(), bounds.width(), bounds.height()}};
}

}  // namespace

void Spectrum_Display::multipleIonChromatogram() {
  if (const std::optional<std::vector<Interval>> ranges = ionChromatogramRanges([] { return true; }))
    manager_.showLinkedIonChromatogram(*ranges);
}

std::optional<std::vector<Interval>> Spectrum_Display::ionChromatogramRanges(const std::function<bool()>& checks) {
  if (selectionView_ == nullptr) return std::nullopt;
  std::vector<IonChromatogramRanges::SelectedRegion> regions;
  for (const std::shared_ptr<Drawable>& drawing : selectionView_->drawElements())
    regions.push_back(drawing != nullptr ? regionOf(*drawing) : IonChromatogramRanges::SelectedRegion{.isPrimitive = false});
  std::optional<std::vector<Interval>> ranges = IonChromatogramRanges::rangesOfRegions(regions);
  if (!ranges || !checks()) return std::nullopt;
  if (regions.empty()) {
    presentWarning(QString::fromUtf8(noSelectionsMessage), QString::fromUtf8(noSelectionsInformation));
    return std::nullopt;
  }
  return ranges;
}

void Spectrum_Display::presentWarning(const QString& message, const QString& informative) {
  auto* alert = new Alert(parentWidget() != nullptr ? window() : nullptr);
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->beginSheetModalForWindow(parentWidget() != nullptr ? window() : nullptr, [](int) {});
}

void FragSpectrum_Display::multipleIonChromatogram() {
  const auto checks = [this] {
    const auto* fragment = dynamic_cast<const FragmentSpectrum*>(spectrumDisplayManager().spectrum());
    const Chromatogram* run = fragment != nullptr ? fragment->chromatogram() : nullptr;
    if (run == nullptr || !run->parallelFragmentation().value_or(false)) return false;
    const std::size_t selections = fragment->precursorSelections().size();
    if (selections == 0) return false;
    if (selections > 1)
      presentWarning(QString::fromUtf8(severalPrecursorsMessage), QString::fromUtf8(severalPrecursorsInformation));
    return true;
  };
  if (const std::optional<std::vector<Interval>> ranges = ionChromatogramRanges(checks))
    spectrumDisplayManager().showLinkedFragmentChromatograms(*ranges);
}

}  // namespace tessivane
