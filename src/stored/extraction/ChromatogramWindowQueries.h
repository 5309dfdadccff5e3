// ChromatogramWindowQueries - queries of a rectangle of a run (a time window crossed with an m/z
// window) and the summed spectra made from it.
//
// Used on the queue of the run's context.
#pragma once

#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/ChromatographicDataPoint.h"

namespace tessivane {

class Chromatogram;
class Operation;
class Spectrum;

// Each works on the spectrum window of the two times and the m/z window of the two m/z (bounds in
// either order).
// The most intense point of the rectangle with its spectrum's time; (0, 0, 0) without one.
ChromatographicDataPoint intensityMaxfromXToXBetweenTimeAndTime(Chromatogram& run, double x1, double x2, double t1,
                                                                double t2);
double yMaxFromXToXBetweenTimeAndTime(Chromatogram& run, double x1, double x2, double t1, double t2);
// The summed intensity; operation (may be null) is polled for cancellation.
double ySumFromXToXBetweenTimeAndTimeForOperation(Chromatogram& run, double x1, double x2, double t1, double t2,
                                                  const Operation* operation);
// The window summed on the run's m/z grid: the cells that received intensity. Empty for an empty
// window; an error when the grid would exceed its cap.
struct SummedSpectrumData {
  std::vector<double> xValues;
  std::vector<double> yValues;
};
[[nodiscard]] Expected<SummedSpectrumData> dataPointsFromTimeFromTimeToTimeBetweenXAndX(Chromatogram& run, double t1,
                                                                                        double t2, double x1,
                                                                                        double x2);
[[nodiscard]] Expected<std::vector<XYPoint>> spectrumDataFromTimeFromTimeToTimeBetweenXAndX(Chromatogram& run,
                                                                                            double t1, double t2,
                                                                                            double x1, double x2);
// A new derived spectrum (inserted, not saved) holding the summed window, else the null spectrum.
Spectrum* newSpectrumFromTimeToTimeBetweenXAndX(Chromatogram& run, double t1, double t2, double x1, double x2);
// A new derived spectrum holding data; the null spectrum for empty data. A failed write deletes
// the new object and answers the error.
[[nodiscard]] Expected<Spectrum*> newSpectrumWithStartTimeAndEndTimeUsingDataIsCentroided(Chromatogram& run, double t1,
                                                                                          double t2,
                                                                                          std::span<const XYPoint> data,
                                                                                          bool centroided);

}  // namespace tessivane
