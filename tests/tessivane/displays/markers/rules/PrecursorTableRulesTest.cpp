/*
 * Checks which rows of a precursor table a fragment spectrum filter keeps, using plain snapshots
 * of spectra instead of stored objects. passingRows runs one filter over a list of snapshots and
 * returns the indexes it keeps, while passes judges a single snapshot against marker windows that
 * markerWindows must have computed beforehand. Filters that can be stored go through
 * archivedFilter and come back through filterFromArchive; a record that cannot be read becomes the
 * filter that keeps every row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tessivane/displays/markers/rules/PrecursorTableRules.h"

namespace tessivane {
namespace {

using namespace PrecursorTableRules;
using Kind = FragmentSpectrumFilter::Kind;

SpectrumSnapshot spectrum(std::vector<double> precursors, std::vector<XYPoint> points,
                          std::size_t identifications = 0) {
  SpectrumSnapshot snapshot;
  // The URIs are made from the m/z values before the vector is moved into the snapshot; after the
  // move it could no longer be relied on to hold them.
  for (double mz : precursors)
    snapshot.precursorURIs.push_back("x-run://store/PrecursorSelection/p" + std::to_string(int(mz)));
  snapshot.precursorMZs = std::move(precursors);
  snapshot.points = std::move(points);
  snapshot.identifications = identifications;
  snapshot.endX = 2000.0;
  return snapshot;
}

// Six spectra: intensities beyond precursor + 2.0 of 50, 500, 5000 for single selections, one
// without and one with two selections, two identified.
std::vector<SpectrumSnapshot> sixSpectra() {
  // The border itself counts: for the selection at 500.0 the limit is 502.0, and the point there
  // adds its 200 to the 300 at 700.0, making 500. For the selection at 400.0 the points at 300.0
  // and 401.0 lie below 402.0, which leaves 50. The last spectrum has no points and sums to 0.
  return {
      spectrum({400.0}, {{300.0, 900.0}, {401.0, 800.0}, {402.5, 50.0}}, 1),
      spectrum({500.0}, {{502.0, 200.0}, {700.0, 300.0}}),
      spectrum({600.0}, {{650.0, 5000.0}}, 2),
      spectrum({}, {{650.0, 5000.0}}),
      spectrum({700.0, 710.0}, {{800.0, 5000.0}}),
      spectrum({800.0}, {}),
  };
}

TEST(PrecursorTableFilter, KeepsTheRowsEachKindOfFilterAsks) {
  struct Case {
    const char* name;
    FragmentSpectrumFilter filter;
    std::vector<std::size_t> rows;
  };
  // Row 1 sums to exactly 500, so it fails "smaller than 500", passes "smaller than 501" and
  // passes "equal or larger 500". Only quality 1 means equal or larger; 0 and 7 both give the
  // smaller filter. A default filter keeps every row.
  const std::vector<Case> cases{
      {"none", {}, {0, 1, 2, 3, 4, 5}},
      {"identified", FragmentSpectrumFilter::identified(), {0, 2}},
      // Smaller keeps single selections below the threshold only, never no or several selections.
      {"smaller than 500", intensityFilter(500.0, 0), {0, 5}},
      {"smaller than 501", intensityFilter(501.0, 0), {0, 1, 5}},
      // Equal or larger also keeps the spectra without or with several selections.
      {"equal or larger 500", intensityFilter(500.0, 1), {1, 2, 3, 4}},
      {"other quality counts as smaller", intensityFilter(500.0, 7), {0, 5}},
      {"precursor selection", FragmentSpectrumFilter::precursorSelection("x-run://store/PrecursorSelection/p710"), {4}},
      {"unknown selection", FragmentSpectrumFilter::precursorSelection("x-run://store/PrecursorSelection/p1"), {}},
  };
  const std::vector<SpectrumSnapshot> spectra = sixSpectra();
  for (const Case& test : cases) EXPECT_EQ(passingRows(test.filter, spectra), test.rows) << test.name;
}

TEST(PrecursorTableFilter, AnEmptyOrZeroThresholdRemovesTheIntensityFilter) {
  EXPECT_TRUE(intensityFilter(std::nullopt, 1).isNone());
  EXPECT_TRUE(intensityFilter(0.0, 0).isNone());
  EXPECT_TRUE(intensityFilter(-0.0, 1).isNone());
  // NaN is not equal to zero, so it does not count as an absent threshold and the filter stays an
  // intensity filter.
  EXPECT_EQ(intensityFilter(std::numeric_limits<double>::quiet_NaN(), 0).kind, Kind::intensity);
}

TEST(PrecursorTableFilter, MarkerFragmentsMustEachSumToOneInTheirWindow) {
  const std::vector<double> markers{200.0, 300.0};
  const std::vector<double> widths{0.4, 0.4};  // windows of ± 0.1
  // Each window reaches a quarter of the given width to either side of its marker: 0.4 / 4 = 0.1,
  // so the marker at 200.0 gets 199.9 to 200.1.
  const std::vector<MarkerWindow> windows = markerWindows(markers, widths);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_DOUBLE_EQ(windows[0].lo, 199.9);
  EXPECT_DOUBLE_EQ(windows[1].hi, 300.1);
  struct Case {
    const char* name;
    std::vector<XYPoint> points;
    bool passes;
  };
  // Each window is summed by itself and needs at least 1. Two halves at 199.95 and 200.05 reach
  // exactly 1.0 and pass, while 0.5 at one marker fails even with 1e6 at the other. The point at
  // 200.15 lies beyond the edge at 200.1 and adds nothing.
  const std::vector<Case> cases{
      {"both present", {{200.05, 1.0}, {300.0, 3.0}}, true},
      {"one at 0.5 beside an intense one", {{200.0, 0.5}, {300.0, 1e6}}, false},
      {"two halves sum to one", {{199.95, 0.5}, {200.05, 0.5}, {300.0, 2.0}}, true},
      {"just outside the window", {{200.15, 10.0}, {300.0, 10.0}}, false},
      {"no points", {}, false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(passes(FragmentSpectrumFilter::markerFragments("g"), spectrum({500.0}, test.points), windows),
              test.passes)
        << test.name;
  // Where the model tells no width the windows are ± 0.05.
  const std::vector<double> noWidths{0.0, std::numeric_limits<double>::quiet_NaN()};
  // A zero width, a NaN width and, below, a list with no widths at all lead to the same fallback,
  // so the width list may be shorter than the marker list.
  const std::vector<MarkerWindow> fallback = markerWindows(markers, noWidths);
  EXPECT_DOUBLE_EQ(fallback[0].lo, 199.95);
  EXPECT_DOUBLE_EQ(fallback[1].hi, 300.05);
  EXPECT_DOUBLE_EQ(markerWindows(markers, {})[0].hi, 200.05);
  // A group without fragments leaves nothing to require; such a filter is never built.
  EXPECT_FALSE(holdsAllMarkerFragments(std::vector<XYPoint>{{1.0, 5.0}}, {}));
}

TEST(PrecursorTableFilter, NearestSelectionAndRowOrder) {
  const std::vector<double> selections{400.2, 512.7, 800.0};
  // 510.0 is 2.7 away from 512.7 and 109.8 away from 400.2, so index 1 wins. No distance is too
  // large; only an empty list gives no index.
  EXPECT_EQ(nearestIndex(selections, 510.0), 1u);
  EXPECT_EQ(nearestIndex(selections, 1e6), 2u);  // far from every selection: still the nearest
  EXPECT_EQ(nearestIndex(selections, -5.0), 0u);
  EXPECT_FALSE(nearestIndex({}, 500.0).has_value());
  // The selections need not be sorted. A spectrum without any reads as 0.0, which puts it before
  // spectra with a real m/z in ascending order.
  EXPECT_EQ(lowestPrecursorMZ(std::vector<double>{710.0, 700.0}), 700.0);
  EXPECT_EQ(lowestPrecursorMZ({}), 0.0);
}

TEST(PrecursorTableFilterArchive, RecordsRoundTripAndUnknownOrCodeFiltersReadAsNone) {
  const std::vector<FragmentSpectrumFilter> kept{FragmentSpectrumFilter::identified(), intensityFilter(250.5, 1),
                                                 intensityFilter(10.0, 0),
                                                 FragmentSpectrumFilter::precursorSelection("x-run://s/P/p3")};
  for (const FragmentSpectrumFilter& filter : kept) {
    // An empty optional means that the filter is not to be stored. That holds for the filter that
    // keeps everything and for marker fragments.
    const std::optional<Value::Dictionary> archived = archivedFilter(filter);
    ASSERT_TRUE(archived.has_value());
    EXPECT_EQ(filterFromArchive(Value(*archived)), filter);
  }
  EXPECT_FALSE(archivedFilter({}).has_value());
  EXPECT_FALSE(archivedFilter(FragmentSpectrumFilter::markerFragments("x-run://s/G/p1")).has_value());

  // Each entry breaks one condition: no value, a bare text instead of a dictionary, a kind that is
  // not read from archives, a kind that is no text, and a threshold or URI that is missing or of
  // the wrong type. A marker fragment record is refused even though it carries an URI.
  const std::vector<Value> unreadable{
      Value(),
      Value("count(peptideIDs) > 0"),
      Value(Value::Dictionary{{"kind", Value("markerFragments")}, {"uri", Value("x")}}),
      Value(Value::Dictionary{{"kind", Value("predicate")}, {"format", Value("1 == 1")}}),
      Value(Value::Dictionary{{"kind", Value(3)}}),
      Value(Value::Dictionary{{"kind", Value("intensity")}}),
      Value(Value::Dictionary{{"kind", Value("intensity")}, {"threshold", Value("many")}}),
      Value(Value::Dictionary{{"kind", Value("precursorSelection")}}),
  };
  for (const Value& archived : unreadable) EXPECT_TRUE(filterFromArchive(archived).isNone());
}

}  // namespace
}  // namespace tessivane
