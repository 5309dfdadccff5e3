/*
 * These functions build and fill the table of norm values. Time points chosen from the ions' times
 * become empty rows, calculateNormValues fills them for one run at a time, and the curve and
 * application functions read them back by run key. The rows belong to the caller and are the only
 * state passed along. Ion times must arrive in ascending order, as nothing here sorts or checks
 * them.
 */
#include "tessivane/displays/ions/rules/NormGroupPaneRules.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

std::vector<double> normTimePoints(std::span<const double> sortedRetentionTimes, float resolution) {
  std::vector<double> points;
  if (sortedRetentionTimes.empty()) return points;
  const double r = static_cast<double>(resolution);
  double threshold = sortedRetentionTimes.front();
  for (const double time : sortedRetentionTimes) {
    if (points.empty() || time >= threshold) {
      points.push_back(time);
      // The next threshold counts from the accepted time, not from a fixed grid. Times 0, 4, 12,
      // 20, 21 with resolution 10 accept 0 and 12, and the threshold is then 22.
      threshold = time + r;
    }
  }
  // The first time was always accepted, so back() is valid. In the example 21 lies 9 after 12,
  // more than 3.33, and becomes a point; a last ion that is already a point has distance 0 and
  // isn't added twice.
  if (sortedRetentionTimes.back() - points.back() > r / 3.0) points.push_back(sortedRetentionTimes.back());
  return points;
}

std::vector<double> normRowBoundaries(std::span<const double> timePoints) {
  std::vector<double> boundaries;
  boundaries.reserve(timePoints.size());
  // Points 0, 12, 21 give the boundaries 6, 16.5 and 21. Testing k + 1 against the size avoids
  // size() - 1, which would wrap around for an empty span.
  for (std::size_t k = 0; k < timePoints.size(); ++k)
    boundaries.push_back(k + 1 < timePoints.size() ? (timePoints[k] + timePoints[k + 1]) * 0.5 : timePoints[k]);
  return boundaries;
}

std::optional<double> normMedian(std::vector<double> ratios) {
  if (ratios.empty()) return std::nullopt;
  // The vector was taken by value, so sorting leaves the caller's order alone.
  std::sort(ratios.begin(), ratios.end());
  const std::size_t m = ratios.size();
  if (m % 2 == 1) return ratios[(m - 1) / 2];
  // Ratios 1, 2, 4, 8 give (2 + 4) * 0.5 = 3. Adding in double could change the last digits
  // against values already stored.
  const float sum = static_cast<float>(ratios[m / 2 - 1]) + static_cast<float>(ratios[m / 2]);
  return static_cast<double>(sum) * 0.5;
}

bool normRowsHaveTimePoints(const NormValueRows& rows, std::span<const double> timePoints) {
  // The sizes must match first, because std::equal below reads as many time points as there are
  // rows.
  if (rows.size() != timePoints.size()) return false;
  std::vector<double> times;
  times.reserve(rows.size());
  for (const NormValueRow& row : rows) times.push_back(row.retentionTime);
  std::sort(times.begin(), times.end());
  // The times are compared exactly, without tolerance. Only the rows' times were sorted, so the
  // time points must already be in order.
  return std::equal(times.begin(), times.end(), timePoints.begin());
}

NormValueRows normRowsForTimePoints(std::span<const double> timePoints) {
  NormValueRows rows;
  rows.reserve(timePoints.size());
  for (const double time : timePoints) rows.push_back(NormValueRow{time, {}});
  return rows;
}

std::set<std::string, std::less<>> normRowRunKeys(const NormValueRows& rows) {
  std::set<std::string, std::less<>> keys;
  for (const NormValueRow& row : rows)
    for (const auto& [key, value] : row.values) keys.insert(key);
  return keys;
}

double normLateThreshold(double duration) { return 0.8 * duration; }

void calculateNormValues(NormValueRows& rows, std::string_view runKey, std::span<const NormIonSample> sortedIons,
                         double lateThreshold) {
  // The caller's rows are reordered in place, since the boundaries and the walk below need
  // ascending times.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const NormValueRow& a, const NormValueRow& b) { return a.retentionTime < b.retentionTime; });
  std::vector<double> times;
  times.reserve(rows.size());
  for (const NormValueRow& row : rows) times.push_back(row.retentionTime);
  const std::vector<double> boundaries = normRowBoundaries(times);

  std::size_t j = 0;
  std::optional<double> previous;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::vector<double> ratios;
    // j runs on across the rows, so each ion is used at most once. With boundaries 6, 16.5, 21 an
    // ion at 6 falls in the first row, one at 7 in the second, and one at 22 in none.
    while (j < sortedIons.size() && boundaries[k] >= sortedIons[j].retentionTime) {
      const NormIonSample& ion = sortedIons[j];
      // A reference or measured quantity that is not above 0 says nothing about the run's factor.
      if (ion.measuredQuantity > 0 && ion.normQuantity > 0) {
        const double ratio = ion.normQuantity / ion.measuredQuantity;
        // Division can overflow to infinity, and a NaN would break the ordering std::sort needs in
        // normMedian.
        if (std::isfinite(ratio)) ratios.push_back(ratio);
      }
      ++j;
    }
    // A single row is not treated as the last one, as it has no row before it to take a value
    // from.
    const bool lastRow = k + 1 == rows.size() && k != 0;
    std::optional<double> value = normMedian(ratios);
    // A lone late ion is too little for a median: with a threshold of 80, a last row at 85 with
    // one ratio repeats the previous value. If no earlier row got one in this pass, value becomes
    // none and the row is left untouched.
    if (lastRow && ratios.size() == 1 && static_cast<double>(static_cast<float>(times[k])) > lateThreshold)
      value = previous;
    if (value) {
      rows[k].values.insert_or_assign(std::string(runKey), *value);
      // Rows without a value don't reset this, so the last row may reach back over several empty
      // ones.
      previous = value;
    }
  }
}

NormCurveSeries normCurveSeries(const NormValueRows& rows, std::string_view runKey,
                                std::span<const NormIonSample> sortedIons) {
  NormCurveSeries series;
  series.ionRatios.reserve(sortedIons.size());
  for (const NormIonSample& ion : sortedIons) {
    // Only the measured quantity is tested here, so an ion with normQuantity 0 is drawn at 0
    // although calculateNormValues leaves it out.
    const double y = ion.measuredQuantity > 0 ? ion.normQuantity / ion.measuredQuantity : 0.0;
    series.ionRatios.push_back({ion.retentionTime, y});
  }
  // The rows are const, so pointers are sorted instead, which also saves copying the maps.
  std::vector<const NormValueRow*> ordered;
  ordered.reserve(rows.size());
  for (const NormValueRow& row : rows) ordered.push_back(&row);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const NormValueRow* a, const NormValueRow* b) { return a->retentionTime < b->retentionTime; });
  series.normCurve.reserve(ordered.size());
  for (const NormValueRow* row : ordered) {
    const auto found = row->values.find(runKey);
    series.normCurve.push_back({row->retentionTime, found == row->values.end() ? 0.0 : found->second});
  }
  return series;
}

bool writeBackNormCurvePoint(NormValueRows& rows, std::string_view runKey, double x, double y) {
  for (NormValueRow& row : rows) {
    // Exact comparison works because normCurveSeries hands out the row's time unchanged as x; a
    // rounded x would find no row.
    if (row.retentionTime == x) {
      row.values.insert_or_assign(std::string(runKey), y);
      return true;
    }
  }
  return false;
}

std::vector<NormCurvePoint> normApplicationPoints(const NormValueRows& rows, std::string_view runKey) {
  std::vector<NormCurvePoint> points;
  for (const NormValueRow& row : rows) {
    const auto found = row.values.find(runKey);
    // Unlike the drawn curve, a missing value gives no point here, so a placeholder 0 never gets
    // into the fit.
    if (found != row.values.end()) points.push_back({row.retentionTime, found->second});
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const NormCurvePoint& a, const NormCurvePoint& b) { return a.x < b.x; });
  return points;
}

double normIonCountFactor(bool totalIonCountNormalization, std::optional<double> normTotalIonCount,
                          std::optional<double> integratedIonCount) {
  if (!totalIonCountNormalization || !normTotalIonCount || !integratedIonCount) return 1.0;
  // The negated tests also send NaN to 1.0.
  if (!(*normTotalIonCount > 0) || !(*integratedIonCount > 0)) return 1.0;
  const double factor = *normTotalIonCount / *integratedIonCount;
  return std::isfinite(factor) ? factor : 1.0;
}

bool normSwitchFromText(std::string_view text) { return text != normSwitchOff; }
std::string_view normSwitchText(bool on) { return on ? normSwitchOn : normSwitchOff; }

bool pasteNormColumnValues(NormValueRows& rows, std::span<const std::string> columnsInTableOrder,
                           std::string_view timeColumn, std::span<const std::optional<std::vector<double>>> items) {
  bool changed = false;
  std::size_t item = 0;
  for (const std::string& column : columnsInTableOrder) {
    if (item == items.size()) break;
    // The item is used up before the column is judged, so a time column or an unreadable item
    // still takes its turn and later columns stay aligned with their items.
    const std::optional<std::vector<double>>& values = items[item++];
    if (column == timeColumn || !values) continue;
    const std::size_t count = std::min(values->size(), rows.size());
    for (std::size_t row = 0; row < count; ++row) {
      if (!std::isfinite((*values)[row])) continue;
      rows[row].values.insert_or_assign(column, (*values)[row]);
      changed = true;
    }
  }
  return changed;
}

double normSplitPosition(double proposed, double height) {
  // For a height of 200, 150 becomes 140 and 40 becomes 60.
  if (proposed > 0.7 * height) return 0.7 * height;
  if (proposed < 0.3 * height) return 0.3 * height;
  return proposed;
}

}  // namespace tessivane
