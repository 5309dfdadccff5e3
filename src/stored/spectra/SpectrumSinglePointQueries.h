// SpectrumSinglePointQueries - queries on the points of a spectrum: neighbours, interpolation,
// ranges, extrema, sums and weighted averages.
//
// Every query works on the decoded points (dataArray). Queries that end in a purpose take the
// purpose of the caller's context: SpectrumSingle::drawingPurpose makes a centroided spectrum
// answer from its modelled profile while the user default "modelSpectrum" is on; any other purpose
// (or none) answers from the stored points. The queries report no errors: what cannot be computed
// answers an empty result (0, no points, a zero point). Used on the thread of the spectrum's
// context; the search hint they move is the spectrum's (SpectrumCaches).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "numerics/XYValues.h"

namespace tessivane {

class DataPoint;
class SpectrumModel;
class SpectrumSingle;

// True when the modelled profile answers the queries for purpose: the drawing purpose asks a
// centroided spectrum while the user default "modelSpectrum" is on.
bool usesModeledDataFor(const SpectrumSingle& spectrum, std::string_view purpose);
// The neighbours of an x: (left, right).
using SpectrumPointPair = std::pair<XYPoint, XYPoint>;

// The stored points' neighbours of x (left, right), moving the search hint.
SpectrumPointPair adjacentPoints(const SpectrumSingle& spectrum, double x, std::string_view purpose = {});
// (x, y) with y interpolated (or extrapolated) linearly between the neighbours.
XYPoint interpolatedPointForXValue(const SpectrumSingle& spectrum, double x, std::string_view purpose = {});
// The neighbour nearer in x, the right one on a tie; a zero point without points.
XYPoint closestPointToXValue(const SpectrumSingle& spectrum, double x, std::string_view purpose = {});
XYValues xYValues(const SpectrumSingle& spectrum);
// The points between the bounds (either order); see above for the purpose.
std::vector<XYPoint> dataArrayBetweenXAndX(const SpectrumSingle& spectrum, double a, double b,
                                           std::string_view purpose = {});
// The same part of stored points decoded apart from their spectrum (lo <= hi): startX and endX
// are the spectrum's, u its x uncertainty at hi (xUncertaintyOfModelAtX of its model).
std::vector<XYPoint> storedPointsBetween(std::span<const XYPoint> points, std::optional<double> startX,
                                         std::optional<double> endX, double lo, double hi, double u);
// What storedPointsBetween answers, without copying: the run of the points it takes, or the one
// point it interpolates halfway between the neighbours of a range that holds no point.
struct StoredPart {
  IndexRange points;  // length 0 with an interpolated point or none
  std::optional<XYPoint> interpolated;
};
StoredPart storedPartBetween(std::span<const XYPoint> points, std::optional<double> startX, std::optional<double> endX,
                             double lo, double hi, double u);
// Whether the part between lo and hi of stored points from startX to endX (as storedPointsBetween
// finds it, u the uncertainty at hi) is decided by the points DataPointsCodec::decodeAround gives
// for [lo, hi]: the range covers some of the points, not all or none.
bool partAroundDecides(std::optional<double> startX, std::optional<double> endX, double lo, double hi, double u);
// Whether that part is all of the points, told by the stored range alone (both bounds known).
bool storedRangeTakesAll(std::optional<double> startX, std::optional<double> endX, double lo, double hi, double u);
// A spectrum's x uncertainty at x on its model: the model's, 0.05 without an axis model.
double xUncertaintyOfModelAtX(const SpectrumModel& model, double x);
std::vector<DataPoint> dataPointsBetweenXAndX(const SpectrumSingle& spectrum, double a, double b);
double yMaxBetweenXAndX(const SpectrumSingle& spectrum, double a, double b, std::string_view purpose = {});
// The same of stored points decoded apart from their spectrum, as storedPointsBetween takes them.
double yMaxOfStoredPointsBetween(std::span<const XYPoint> points, std::optional<double> startX,
                                 std::optional<double> endX, double lo, double hi, double u);
// yMaxOfStoredPointsBetween of each range in turn into maxima (as many): for the ranges of a row of
// cells, ascending, whose searches each go on from where the range before ended.
struct StoredRange {
  double lo;
  double hi;
  double u;  // the x uncertainty at hi
};
void yMaximaOfStoredPointsInRanges(std::span<const XYPoint> points, std::optional<double> startX,
                                   std::optional<double> endX, std::span<const StoredRange> ranges,
                                   std::span<double> maxima);
double ySumBetweenXAndX(const SpectrumSingle& spectrum, double a, double b, std::string_view purpose = {});
// The same sum from the stored points, reading only the part of the file that decides it and
// keeping nothing (the decoded points, when the spectrum has them, answer instead): for walks that
// ask each spectrum once.
double ySumOfStoredPointsBetweenXAndX(const SpectrumSingle& spectrum, double a, double b);
// The sums between several pairs of bounds, each as ySumOfStoredPointsBetweenXAndX answers it,
// with the file read at most once: for walks that ask each spectrum for many windows.
struct XBounds {
  double low;
  double high;
};
std::vector<double> ySumsOfStoredPointsBetween(const SpectrumSingle& spectrum, std::span<const XBounds> bounds);
// The same two sums from stored points known apart from their spectrum object: the stored range
// (startX, endX), the x uncertainty at an x (xUncertaintyOfModelAtX of its model), all points
// decoded, and the points DataPointsCodec::decodeAround gives for [lo, hi]. Each is asked only
// when the answer needs it. aroundEach, when set, gives those of several windows at once (asked in
// ascending order of lo), for several ranges that each take a part of the points.
struct StoredPointsSource {
  std::optional<double> startX;
  std::optional<double> endX;
  std::function<double(double x)> uncertaintyAt;
  std::function<std::vector<XYPoint>()> all;
  std::function<std::vector<XYPoint>(double lo, double hi)> around;
  std::function<std::vector<std::vector<XYPoint>>(std::span<const std::pair<double, double>> windows)> aroundEach{};
};
double ySumOfStoredPointsBetween(const StoredPointsSource& source, double a, double b);
std::vector<double> ySumsOfStoredPointsBetween(const StoredPointsSource& source, std::span<const XBounds> bounds);
// The sums ySumsOfStoredPointsBetween(spectrum, bounds) answers, from bytes of the spectrum's data
// points file read apart from it (a reader that resolves the run's files once), its model asked
// once for all bounds. A spectrum with decoded points or without a model, empty bytes, and bytes
// that cannot be decoded are left to the spectrum's own reading (which notes why).
std::vector<double> ySumsOfStoredPointsInBytes(const SpectrumSingle& spectrum, std::span<const std::uint8_t> bytes,
                                               std::span<const XBounds> bounds);
// The first points of smallest and of largest y; empty for an empty range.
std::vector<XYPoint> yExtremaBetweenXAndX(const SpectrumSingle& spectrum, double a, double b,
                                          std::string_view purpose = {});
// The same extrema read as ySumOfStoredPointsBetweenXAndX reads its sum: keeping nothing.
std::vector<XYPoint> yExtremaOfStoredPointsBetweenXAndX(const SpectrumSingle& spectrum, double a, double b);
// yMax, or for the modelled profile the height of the model peak of (middle x, yMax).
double yMaxWithContext(const SpectrumSingle& spectrum, std::string_view purpose = {});
double weightedAverageBetweenAndX(const SpectrumSingle& spectrum, double a, double b, std::string_view purpose = {});
double yReconstructionForProteinMassConsideringDataBetweenXAndX(const SpectrumSingle& spectrum, double mass, double a,
                                                                double b);

// The largest index of the range whose x is at most x (the range cut to the data); the range's
// location when none is or the range holds fewer than two points; the last index for a location
// past the data.
std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                     IndexRange range);

}  // namespace tessivane
