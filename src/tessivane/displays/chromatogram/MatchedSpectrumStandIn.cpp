/*
 * Shows a matched spectrum in a spectrum pane and puts the details of the match into its title.
 * Each setter stores one detail and has the title shown again; titleOfContent builds it anew from
 * whatever is set, so the setters can be called in any order, before or after the pane is loaded.
 * Registration ties the class to its tag, with one maker for an empty manager and one for a stored
 * spectrum.
 */
#include "tessivane/displays/chromatogram/MatchedSpectrumStandIn.h"

#include <algorithm>
#include <cstdio>

#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

namespace {

std::string standInNumber(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

PaneKind::Manager makeMatchedSpectrumStandIn(const RepresentedObject& dataObject, const Value::Dictionary&) {
  auto* spectrum = dataObject.storedObject.as<SpectrumSingle>();
  // A null object fails both casts, so it is turned down in the same way as a spectrum of another
  // type.
  if (dynamic_cast<Spectrum*>(spectrum) == nullptr && dynamic_cast<FragmentSpectrum*>(spectrum) == nullptr) return nullptr;
  return makeManager<MatchedSpectrumStandIn>(spectrum);
}

}  // namespace

MatchedSpectrumStandIn::MatchedSpectrumStandIn(SpectrumSingle* spectrum)
    : Spectrum_DisplayManager(std::string(spectrumViewNib), spectrum) {}

void MatchedSpectrumStandIn::setEvaluatedSpectrumPeaks(ChromatographicPeakMatch peaks) {
  peaks_ = std::move(peaks);
  showTitle();
}

void MatchedSpectrumStandIn::setChromatographicTimeInterval(double start, double width) {
  timeInterval_ = Interval{start, width};
  showTitle();
}

void MatchedSpectrumStandIn::setInfoText(std::string text) {
  infoText_ = std::move(text);
  showTitle();
}

std::string MatchedSpectrumStandIn::titleOfContent() const {
  std::string title = Spectrum_DisplayManager::titleOfContent();
  if (peaks_ && !peaks_->xValues.empty()) {
    title += " \u2013 matched peaks:";
    // The two lists may differ in length: with 8 m/z values and 3 distances, min(5, 8, 3) names 3
    // peaks.
    const std::size_t count = std::min({peaksNamed, peaks_->xValues.size(), peaks_->curveDistances.size()});
    for (std::size_t i = 0; i < count; ++i)
      title += " " + standInNumber("%.4f", peaks_->xValues[i]) + " (" + standInNumber("%.2f", peaks_->curveDistances[i]) + ")";
  }
  // A start of 12.5 and a width of 0.75 read "at 12.50–13.25 min".
  if (timeInterval_)
    title += " at " + standInNumber("%.2f", timeInterval_->location) + "\u2013" + standInNumber("%.2f", timeInterval_->end()) + " min";
  if (!infoText_.empty()) title += ", from " + infoText_;
  return title;
}

void MatchedSpectrumStandIn::showTitle() {
  if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
}

void registerMatchedSpectrumStandIn(PaneKindRegistry& registry) {
  registry.add(PaneKind{.tag = std::string(MatchedSpectrumStandIn::className),
                        .version = 1,
                        .makeEmpty = [] { return makeManager<MatchedSpectrumStandIn>(); },
                        .factory = makeMatchedSpectrumStandIn});
}

}  // namespace tessivane
