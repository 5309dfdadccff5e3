// MatchedSpectrumStandIn - the pane a chromatogram pane opens for the spectrum that matches a
// selected chromatographic peak of a run with parallel fragmentation, until the parallel fragment
// pane exists: a spectrum pane of the matched spectrum whose title line names the best matched
// peaks (m/z and distance, best first) and the peak's time range. It takes the place of the
// parallel fragment pane in the display factory (its kind's tag), so saved panes come back as it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundations/Interval.h"
#include "stored/quantification/ChromatographicPeakMatch.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

class PaneKindRegistry;

class MatchedSpectrumStandIn final : public Spectrum_DisplayManager {
public:
  static constexpr std::string_view className = "ParallelFragSpectrum_DisplayManager";
  // The matched peaks named in the title line.
  static constexpr std::size_t peaksNamed = 5;

  explicit MatchedSpectrumStandIn(SpectrumSingle* spectrum = nullptr);

  void setEvaluatedSpectrumPeaks(ChromatographicPeakMatch peaks);
  const std::optional<ChromatographicPeakMatch>& evaluatedSpectrumPeaks() const { return peaks_; }
  // The selected peak's time range: start and width.
  void setChromatographicTimeInterval(double start, double width);
  const std::optional<Interval>& chromatographicTimeInterval() const { return timeInterval_; }
  // The title of the pane the match was asked from.
  void setInfoText(std::string text);
  const std::string& infoText() const { return infoText_; }

  // The spectrum's title, then the matched peaks and the time range.
  std::string titleOfContent() const override;
  std::string_view archiveTag() const override { return className; }

private:
  void showTitle();

  std::optional<ChromatographicPeakMatch> peaks_;
  std::optional<Interval> timeInterval_;
  std::string infoText_;
};

// Makes the stand-in for a spectrum with view type "ParallelFrag_SpectrumView" and a fragment
// spectrum with "ParallelFrag_FragSpectrumView".
void registerMatchedSpectrumStandIn(PaneKindRegistry& registry);

}  // namespace tessivane
