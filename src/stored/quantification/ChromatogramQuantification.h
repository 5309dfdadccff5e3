// ChromatogramQuantification - the quantities of ions and peptides in a run, fitted by the run's
// chromatographic peak model, relative peak heights and peak integrals.
//
// Used on the queue of the run's context.
#pragma once

#include <cstdint>
#include <optional>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "numerics/chemistry/IsotopePeakExtension.h"
#include "stored/quantification/ChromatographicQuantity.h"

namespace tessivane {

class Chromatogram;
struct ChromatographicDataPoints;
struct MarquardtFit;

// The quantity of mz at time as type asks (QuantificationType.h): the peak model is fitted to
// chromatographicData, or, when null, to the chromatogram of mz extracted over 10 peak widths on
// either side. referenceMZ 0 stands for none; workObjects (may be null) are the peak model's, for
// this thread only. Without data or fit the result keeps its initial values (peakMeasured false).
ChromatographicQuantity quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
    Chromatogram& run, double mz, double time, double referenceMZ, std::int64_t type, MarquardtFit* workObjects,
    const ChromatographicDataPoints* chromatographicData);
// What the function above extracts for mz at time when given no data: its range and time window
// (bounds t1 <= t2); nullopt when it extracts nothing (a run without chromatographic peak model).
// Callers that read several ions' chromatograms together hand the function their data.
struct ExtractionOfXAtX2 {
  IsotopePeakExtension range;
  double t1 = 0;
  double t2 = 0;
};
std::optional<ExtractionOfXAtX2> extractionOfXAtX2(Chromatogram& run, double mz, double time);
// The same at the retention time estimated near time, with mz moved to the measured m/z (and a
// reference moved along).
ChromatographicQuantity quantifyXNearX2RelativeToXQuantificationTypePeakFittingWorkObjects(
    Chromatogram& run, double mz, double time, double referenceMZ, std::int64_t type, MarquardtFit* workObjects);
ChromatographicQuantity quantifyXNearX2(Chromatogram& run, double mz, double time);
// nullopt for a mass not above 0 or a charge below 1.
std::optional<ChromatographicQuantity>
quantifyFirstIsotopeOfPeptideMassAtChargeStateNearX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
    Chromatogram& run, double mass, std::int64_t charge, double time, double massShift, std::int64_t type,
    MarquardtFit* workObjects);
// nullopt for a mass not above 0, a charge below 1 or a time not above 0.
std::optional<ChromatographicQuantity>
quantifyPeptideMassAtChargeStateAtX2RelativeToPeptideMassShiftToNormPeptideQuantificationTypePeakFittingWorkObjects(
    Chromatogram& run, double mass, std::int64_t charge, double time, double massShift, std::int64_t type,
    MarquardtFit* workObjects);
// The median ratio of the peak heights of mz and referenceMZ over the run's own spectra of
// timeRange, taking those whose reference height is above 0 (0 when none is); nullopt for a
// negative m/z, an m/z without peak extension in the spectrum model or no spectrum at the start.
std::optional<double> relativePeakHeightOfMZToMZWithinTimeRange(Chromatogram& run, double mz, double referenceMZ,
                                                                Interval timeRange);
// The trapezoid integral of data over the peak around timeRange, rounded (see PeakIntegral.h;
// deltaTimeMin for a one-point peak); integratedRange receives the time range integrated.
// nullopt (integratedRange untouched) for data without points.
std::optional<double> integratePeakFromDataIntegratedRange(Chromatogram& run, Interval timeRange,
                                                           const ChromatographicDataPoints& data,
                                                           Interval* integratedRange);
// The fixed peak maximum a fit is given: at the first greatest box-smoothed value among the points
// from the bisection for time - peakWidth up to but not including the one for time + peakWidth
// (all points when that window is empty), raised by 5 %; none without points.
std::optional<XYPoint> fixedPeakMaximum(const ChromatographicDataPoints& data, double time, double peakWidth);

}  // namespace tessivane
