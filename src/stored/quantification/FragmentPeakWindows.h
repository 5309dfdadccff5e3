// FragmentPeakWindows - the m/z window and chromatographic peak width around a fragment ion of a run.
#pragma once

#include "foundations/Interval.h"

namespace tessivane {

class Chromatogram;

// The m/z window of a fragment peak at mz: 1.4 peak widths of the run's fragment spectrum model,
// centred on mz; (mz, 0) without that model.
Interval fragmentPeakMzWindow(const Chromatogram& run, double mz);

// The chromatographic peak width (minutes) at time from the run's peak model; 0.5 where the model
// gives 0.01 or less, or where there is no model.
double fragmentPeakChromatographicWidth(Chromatogram& run, double time);

}  // namespace tessivane
