// SpectrumSinglePeaks - manual peak extensions, the modelled profile of centroids, centroiding and
// integration of a spectrum's points.
//
// Used on the thread of the spectrum's context.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/spectra/SpectrumCentroiding.h"

namespace tessivane {

struct CentroidingConditions;
struct CentroidingWorkObjects;
class SpectrumSingle;

// The extension from the dominant frequency of the points and the intensity minima around x (the
// fallback of the measured extension); (x, grid step) with fewer than two points near x.
Interval manuallyMeasurePeakExtensionWithMaximumAtX(const SpectrumSingle& spectrum, double x);
// The modelled profile of the stored centroids, computed now (not cached).
std::vector<XYPoint> generateModeledDataArray(const SpectrumSingle& spectrum);
// The centroiding of the points, with the fit threshold default of the spectrum's kind; valid
// while the spectrum is.
SpectrumCentroiding centroiding(const SpectrumSingle& spectrum);
// The centroids of the range (bounds in either order), by integration or by peak fitting after
// the peak width at its middle; nullopt without a peak extension there; error: the peak fit's
// work objects could not be allocated.
[[nodiscard]] Expected<std::optional<std::vector<XYPoint>>> centroidedDataPointsFromXToX(
    const SpectrumSingle& spectrum, double x1, double x2, const CentroidingConditions& conditions,
    CentroidingWorkObjects& workObjects);
// The trapezoid integral of the points from x1 to x2; one point counts its intensity over one
// grid step, none gives 0.
double integrateBetweenXAndX(const SpectrumSingle& spectrum, double x1, double x2, std::string_view purpose = {});

}  // namespace tessivane
