// BoundedPeakWidth - the chromatographic peak width that windows around a peak are measured in.
#pragma once

namespace tessivane {

class Chromatogram;

// The width (minutes) the run's chromatographic peak model expects at time; 0.5 where it expects
// 0.01 or less, or where the run has no peak model, so that windows never collapse.
double boundedChromatographicPeakWidth(Chromatogram& run, double time);

}  // namespace tessivane
