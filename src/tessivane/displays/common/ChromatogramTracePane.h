// ChromatogramTracePane - what a spectrum pane asks of a chromatogram pane it sends a chromatogram
// to: show a given trace, or an extracted (fragment) ion chromatogram of an m/z range around a time
// point or of several m/z ranges, computed in the background. The chromatogram pane implements it;
// spectrum panes find it on a pane by dynamic_cast. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "foundations/Interval.h"

namespace tessivane {

class ChromatogramSpectrum;
class Operation;
class PrecursorSelection;

class ChromatogramTracePane {
public:
  virtual ~ChromatogramTracePane() = default;

  virtual void displayChromatogramSpectrum(ChromatogramSpectrum* trace) = 0;
  // completion (may be null) runs on the main queue once the trace is shown.
  virtual void displayChromatogramFromXToX(double fromX, double toX, std::optional<double> aroundTimePoint,
                                           std::shared_ptr<Operation> completion) = 0;
  virtual void displayFragmentChromatogramFromXToX(double fromX, double toX, PrecursorSelection* precursor,
                                                   std::optional<double> aroundTimePoint,
                                                   std::shared_ptr<Operation> completion) = 0;
  // The chromatogram summed over several m/z windows (start, width) over timeRange (none: the run's
  // time span); no windows change nothing.
  virtual void displayChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange) = 0;
  virtual void displayFragmentChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange,
                                                      PrecursorSelection* precursor,
                                                      std::shared_ptr<Operation> completion) = 0;
};

}  // namespace tessivane
