// SpectrumText - the points of a spectrum and their text.
#include "tessivane/application/SpectrumText.h"

#include <algorithm>
#include <optional>

#include "foundations/Interval.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

// Writes spectrum points as tab-separated lines in separate steps: the formatters are prepared
// from the delegate, the points are chosen from the spectrum, and the text is built from both. The
// text step knows nothing of spectra, so it writes whatever points it is given in their order, and
// no points give an empty string.
SpectrumTextFormatters spectrumTextFormatters(const ProcessDelegateProtocol& delegate) {
  SpectrumTextFormatters formatters{delegate.xValueFormatter(), delegate.yValueFormatter()};
  // The maximum is raised before the minimum is set, so the two cannot cross: a delegate maximum
  // of 4 becomes 6, while one of 8 stays 8.
  formatters.x.setMaximumFractionDigits(std::max(formatters.x.maximumFractionDigits(), 6));
  formatters.x.setMinimumFractionDigits(6);
  formatters.x.setUsesGroupingSeparator(false);
  formatters.y.setUsesGroupingSeparator(false);
  return formatters;
}

std::string spectrumText(std::span<const XYPoint> points, const SpectrumTextFormatters& formatters) {
  std::string text;
  for (const XYPoint& point : points) {
    text += formatters.x.stringFromNumber(point.x);
    text += '\t';
    text += formatters.y.stringFromNumber(point.y);
    text += '\n';
  }
  return text;
}

std::vector<XYPoint> spectrumTextPoints(const SpectrumSingle& spectrum, SpectrumTextPoints choice) {
  const std::optional<double> startX = spectrum.startX();
  const std::optional<double> endX = spectrum.endX();
  if (!startX || !endX) return {};
  if (choice == SpectrumTextPoints::stored) return dataArrayBetweenXAndX(spectrum, *startX, *endX);
  // Without a peak at endX the range simply ends there; with endX 500 and a peak length of 0.2 it
  // ends at 500.2.
  const std::optional<Interval> peak = spectrum.peakExtensionWithMaximumAtX(*endX);
  const double width = peak ? peak->length : 0.0;
  return dataArrayBetweenXAndX(spectrum, *startX, *endX + width, "drawing");
}

}  // namespace tessivane
