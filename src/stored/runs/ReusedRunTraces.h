// ReusedRunTraces - extracted chromatograms read once per stretch of a thread's work.
//
// Estimating a peak width where a run has no width table reads the trace of the strongest signal
// at that time over up to 30 minutes, most often the whole run; the ions of one stretch (such as
// the isotope distributions of a pane) ask for the same few traces of a run again and again. While
// a ReusedRunTraces lives on a thread, a run's trace read there through StoredPeakModelChromatogram
// is kept, and a later read of the same window of the same run (by its context and object ID) is
// answered with the kept points. The stretch must not change the runs' spectra.
//
// Not thread-safe, by design: one thread's own; scopes nest, the innermost applies.
#pragma once

#include <cstddef>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObjectContext;

class ReusedRunTraces {
public:
  ReusedRunTraces();
  ~ReusedRunTraces();
  ReusedRunTraces(const ReusedRunTraces&) = delete;
  ReusedRunTraces& operator=(const ReusedRunTraces&) = delete;

  // The innermost scope on the calling thread, or nullptr.
  static ReusedRunTraces* ofCallingThread();

  struct Window {
    const ManagedObjectContext* context = nullptr;
    ManagedObjectID run;
    double x1 = 0.0;
    double x2 = 0.0;
    double t1 = 0.0;
    double t2 = 0.0;
    std::size_t steps = 0;
  };

  // The points kept for window, or nullptr.
  const std::vector<XYPoint>* find(const Window& window) const;
  void keep(const Window& window, std::vector<XYPoint> points);

private:
  struct Kept {
    Window window;
    std::vector<XYPoint> points;
  };

  ReusedRunTraces* const enclosing_;
  std::vector<Kept> kept_;  // few: the distinct traces of a stretch's runs
};

}  // namespace tessivane
