/*
 * Turns two bounds and a factor into a magnifier on the pane, and a slider value into a visible
 * m/z range. Each action asks the resolver for the pane anew and returns early on nullptr.
 * oldMagnifiers_ holds what the pane had at construction and newMagnifiers_ what the first
 * successful amplification made; scaleYFromPanel() gives the pane the new ones followed by the
 * old. Changes to the observable values go through setters that notify the sheet.
 */
#include "tessivane/windows/panels/SelectAndScaleSheetModel.h"

#include <utility>

#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/windows/panels/rules/SelectAndScaleRules.h"

namespace tessivane {

SelectAndScaleSheetModel::SelectAndScaleSheetModel(PaneResolver pane) : pane_(std::move(pane)) {
  yAmplification_ = 1.0;
  // The parameter pane hides the method of that name and has already been moved from, hence the
  // this->.
  SpectrumPaneAccess* spectrumPane = this->pane();
  if (spectrumPane == nullptr) return;
  const double span = spectrumPane->spectrumEndX() - spectrumPane->spectrumStartX();
  xSliderValue_ = zoomSliderStartValue(span, spectrumPane->displayedDataBounds().width);
  oldMagnifiers_ = spectrumPane->magnifiers();
  const std::vector<Rect> selection = spectrumPane->selectionDataBounds();
  // With no selection or several ranges the bounds stay empty, and amplifying does nothing until
  // both are entered.
  if (selection.size() == 1) {
    xRange1_ = selection.front().x;
    xRange2_ = selection.front().maxX();
  }
}

// No check for an equal value is made here, so an observer that writes back must guard itself
// against a loop.
void SelectAndScaleSheetModel::set(const char* key, std::optional<double>& field, std::optional<double> value) {
  willChangeValueForKey(key);
  field = value;
  didChangeValueForKey(key);
}

void SelectAndScaleSheetModel::setXSliderValue(double value) {
  willChangeValueForKey("xSliderValue");
  xSliderValue_ = value;
  didChangeValueForKey("xSliderValue");
}

std::vector<Rect> SelectAndScaleSheetModel::selectAndScale(const std::vector<Rect>& staticMagnifiers) {
  SpectrumPaneAccess* spectrumPane = pane();
  if (spectrumPane == nullptr || !xRange1_ || !xRange2_ || !yAmplification_) return {};
  const std::optional<OrderedRange> range = orderedSelectionRange(*xRange1_, *xRange2_);
  if (!range) return {};
  // Bounds entered as 900 and 400 are written back as 400 and 900, so the fields show the order in
  // use.
  if (range->swapped) {
    setXRange1(range->lo);
    setXRange2(range->hi);
  }
  std::vector<Rect> made;
  // A factor of exactly 1 makes no magnifier; the pane then keeps its present list and is only
  // redrawn.
  if (isUsableAmplification(*yAmplification_) && *yAmplification_ != 1.0) {
    const std::vector<XYPoint> extrema = spectrumPane->yExtremaBetween(range->lo, range->hi);
    const double base = extrema.empty() ? 0.0 : extrema.front().y;
    if (std::optional<Rect> magnifier = selectionMagnifier(*range, *yAmplification_, base)) made.push_back(*magnifier);
  }
  if (!made.empty()) {
    std::vector<Rect> magnifiers = made;
    magnifiers.insert(magnifiers.end(), staticMagnifiers.begin(), staticMagnifiers.end());
    spectrumPane->setMagnifiers(std::move(magnifiers));
  }
  spectrumPane->redrawSpectrum();
  return made;
}

void SelectAndScaleSheetModel::scaleYFromPanel() {
  SpectrumPaneAccess* spectrumPane = pane();
  if (spectrumPane == nullptr || !xRange1_ || !xRange2_ || !yAmplification_) return;
  const double factor = *yAmplification_;
  if (!isUsableAmplification(factor)) return;
  const std::vector<Rect> old = oldMagnifiers_.value_or(std::vector<Rect>{});
  // The sheet already has its magnifier, so only the factor, held in height, is replaced. Going
  // from 3 to 5 gives one magnifier of height 5, not a second one on top.
  if (!newMagnifiers_.empty()) {
    std::vector<Rect> magnifiers;
    for (Rect magnifier : newMagnifiers_) {
      magnifier.height = factor;
      magnifiers.push_back(magnifier);
    }
    magnifiers.insert(magnifiers.end(), old.begin(), old.end());
    spectrumPane->setMagnifiers(std::move(magnifiers));
    spectrumPane->redrawSpectrum();
    return;
  }
  std::vector<Rect> made = selectAndScale(old);
  if (made.empty()) return;
  const Rect shown = spectrumPane->displayedDataBounds();
  std::vector<MagnifiedPeak> peaks;
  for (const Rect& magnifier : made) {
    const XYPoint highest = spectrumPane->highestDrawnPointBetween(magnifier.x, magnifier.maxX());
    // A default-constructed point stands for nothing drawn in the range and must not count as a
    // peak.
    if (highest == XYPoint{}) continue;
    peaks.push_back({highest.y, magnifier.y});
  }
  if (std::optional<double> maximum = amplificationMaximum(shown.maxY(), peaks)) setYAmplificationMax(*maximum);
  // Stored last; from now on the next call takes the branch above instead of making another
  // magnifier.
  newMagnifiers_ = std::move(made);
}

void SelectAndScaleSheetModel::scaleXFromPanel() {
  SpectrumPaneAccess* spectrumPane = pane();
  if (spectrumPane == nullptr) return;
  const Rect shown = spectrumPane->displayedDataBounds();
  const double span = spectrumPane->spectrumEndX() - spectrumPane->spectrumStartX();
  const std::vector<Rect> selection = spectrumPane->selectionDataBounds();
  // A single selected range from 400 to 600 centres the zoom at 500; a zoom width of 100 then
  // draws 450 to 550.
  const double centre =
      selection.size() == 1 ? selection.front().x + selection.front().width / 2.0 : shown.x + shown.width / 2.0;
  const double width = zoomWidth(span, xSliderValue_);
  spectrumPane->drawSpectrumFromXToX(centre - width / 2.0, centre + width / 2.0, true);
}

void SelectAndScaleSheetModel::resetMagnifiers() {
  if (SpectrumPaneAccess* spectrumPane = pane(); spectrumPane != nullptr && !spectrumPane->magnifiers().empty()) {
    spectrumPane->setMagnifiers({});
    spectrumPane->redrawSpectrum();
  }
  oldMagnifiers_.reset();
  // Without this the next amplification would bring the removed magnifiers back with a new factor.
  newMagnifiers_.clear();
}

void SelectAndScaleSheetModel::setSpectrumSelection() {
  SpectrumPaneAccess* spectrumPane = pane();
  // The negated comparison refuses NaN as well as equal or reversed bounds.
  if (spectrumPane == nullptr || !xRange1_ || !xRange2_ || !(*xRange2_ > *xRange1_)) return;
  spectrumPane->setSelectionFromXToX(*xRange1_, *xRange2_);
}

void SelectAndScaleSheetModel::endSheet(int returnCode) {
  SpectrumPaneAccess* spectrumPane = pane();
  if (spectrumPane == nullptr) return;
  if (returnCode == okReturnCode) {
    selectAndScale(spectrumPane->magnifiers());
    return;
  }
  // Every return code other than okReturnCode ends here.
  spectrumPane->setMagnifiers(oldMagnifiers_.value_or(std::vector<Rect>{}));
  spectrumPane->redrawSpectrum();
}

}  // namespace tessivane
