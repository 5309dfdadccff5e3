// NormGroupPaneRules - the arithmetic of the normalisation pane: the time points of the norm values,
// the median ratios of the reference ions' quantities to their measured ones per run, the curves a
// data graph draws of them, an edited curve point written back, the points and ion count factor
// an application stores, and the total ion count switch.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

// One norm-value row: a time point and, per run (keyed by its object URI string), its norm value
// there. A run without a value at the time point has no key.
struct NormValueRow {
  double retentionTime = 0;
  std::map<std::string, double, std::less<>> values;
  friend bool operator==(const NormValueRow&, const NormValueRow&) = default;
};
// The rows are kept sorted by time.
using NormValueRows = std::vector<NormValueRow>;

inline constexpr std::string_view normCurveTimeResolutionKey = "normCurveTimeResolution";
inline constexpr float defaultNormCurveTimeResolution = 10.0F;

// The time points laid over ion retention times sorted ascending: the first ion's time, then each
// ion at least `resolution` after the last point, and the last ion's time when it lies more than a
// third of the resolution after the last point. None without ions.
std::vector<double> normTimePoints(std::span<const double> sortedRetentionTimes, float resolution);

// The upper time boundary of each row: the midpoint to the next row, the last row's own time.
std::vector<double> normRowBoundaries(std::span<const double> timePoints);

// The median of ratios: the middle one of an odd count; of an even count the mean of the two
// middle ones, added in single precision as stored values always were. None without ratios.
std::optional<double> normMedian(std::vector<double> ratios);

// The rows' times equal the time points, both in time order.
bool normRowsHaveTimePoints(const NormValueRows& rows, std::span<const double> timePoints);
// Fresh empty rows, one per time point.
NormValueRows normRowsForTimePoints(std::span<const double> timePoints);
// Every run key held by any row.
std::set<std::string, std::less<>> normRowRunKeys(const NormValueRows& rows);

// One reference ion as the norm values see it in one run.
struct NormIonSample {
  double retentionTime = 0;
  double normQuantity = 0;
  double measuredQuantity = 0;  // 0 without a quantity there
};

// The late-time threshold of a run: 0.8 of its duration.
double normLateThreshold(double duration);

// Computes one run's norm values into the rows (sorted by time) from its ions sorted by time:
// every ion belongs to the first row whose boundary is not before its time; the row's value is the
// median of normQuantity / measured of its ions that have both above 0. The last row, later than
// `lateThreshold`, with a single contributing ion takes the value stored before it instead. A row
// without a value keeps what it held for the run.
void calculateNormValues(NormValueRows& rows, std::string_view runKey,
                         std::span<const NormIonSample> sortedIons, double lateThreshold);

struct NormCurvePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const NormCurvePoint&, const NormCurvePoint&) = default;
};
// The series of a run drawn in a data graph: one point per ion (normQuantity / measured, 0 where
// the measured quantity is not above 0), and the editable norm curve, one point per row in time
// order (0 where the row has no value for the run).
struct NormCurveSeries {
  std::vector<NormCurvePoint> ionRatios;
  std::vector<NormCurvePoint> normCurve;
};
NormCurveSeries normCurveSeries(const NormValueRows& rows, std::string_view runKey,
                                std::span<const NormIonSample> sortedIons);

// An edited curve point: the row whose time is exactly x takes y for the run. False when no row has
// that time.
bool writeBackNormCurvePoint(NormValueRows& rows, std::string_view runKey, double x, double y);

// The points an application fits: one per row that holds a value for the run, in time order.
std::vector<NormCurvePoint> normApplicationPoints(const NormValueRows& rows, std::string_view runKey);

// The ion count factor an application stores: the group's total ion count over the run's integrated
// one with the switch on and both above 0; 1.0 otherwise.
double normIonCountFactor(bool totalIonCountNormalization, std::optional<double> normTotalIonCount,
                          std::optional<double> integratedIonCount);

// Pasted column values into the norm-values table's selected columns (in table order): the columns
// take the items in turn until either runs out; a run column's i-th row takes the i-th value, the
// rows past the values keep theirs; the time column takes its item but keeps its times (they come
// from the ions). An unreadable item (none) or a value that is no finite number changes nothing.
// Whether any value changed.
bool pasteNormColumnValues(NormValueRows& rows, std::span<const std::string> columnsInTableOrder,
                           std::string_view timeColumn, std::span<const std::optional<std::vector<double>>> items);

// The split between the ion table and the norm tables stays within 30 % and 70 % of the height.
double normSplitPosition(double proposed, double height);

// The total ion count switch shows "on" or "off"; any text but "off" turns it on.
inline constexpr std::string_view normSwitchOn = "on";
inline constexpr std::string_view normSwitchOff = "off";
bool normSwitchFromText(std::string_view text);
std::string_view normSwitchText(bool on);

}  // namespace tessivane
