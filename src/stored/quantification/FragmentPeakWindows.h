// FragmentPeakWindows - the m/z window around a fragment ion of a run.
#pragma once

#include "foundations/Interval.h"

namespace tessivane {

class Chromatogram;

// The m/z window of a fragment peak at mz: 1.4 peak widths of the run's fragment spectrum model,
// centred on mz; (mz, 0) without that model.
Interval fragmentPeakMzWindow(const Chromatogram& run, double mz);

}  // namespace tessivane
