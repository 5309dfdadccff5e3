// ChromatogramCentroidedTraces - traces of a run built from the centroids of its spectra near an
// m/z, and the derived chromatograms stored from them.
//
// Used on the queue of the run's context.
#pragma once

#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;

// (start time, summed centroid intensity within one peak width of the centroided m/z) of the
// spectra of a time window of width around time (limited to the run). The m/z first moves to the
// most intense centroid within 1.5 peak widths in the spectra just after time. Empty without
// spectra. Errors ("Tessivane_Error" 103): an m/z not above 0, a negative or non-finite width, no
// peak extension at mz; the centroiding's errors.
[[nodiscard]] Expected<std::vector<XYPoint>>
chromatogramDataPointsForCentroidedXNearXAtX2WithX2WidthCentroidedXIntegrationInterval(Chromatogram& run, double mz,
                                                                                       double time, double width,
                                                                                       double* centroidedX,
                                                                                       Interval* integrationInterval);
// A new trace (inserted, not saved) of the centroided m/z in the derived data file
// "massChromatogram-<m/z x 100>", else (logged) the null chromatogram.
ChromatogramSpectrum* newChromatogramForCentroidedXNearXAtX2WithX2Width(Chromatogram& run, double mz, double time,
                                                                        double width);

}  // namespace tessivane
