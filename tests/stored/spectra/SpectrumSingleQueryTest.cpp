// Tests of a spectrum's point queries, texts, copies, pasteboard and null spectrum.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "foundations/DataPoint.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/spectra/SpectrumSingleCopies.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "support/stored/SpectrumStoreFixture.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using testing::SpectrumStoreFixture;

using SpectrumQueries = SpectrumStoreFixture;

// Points 1 apart.
std::vector<XYPoint> fourPoints() {
  // The slopes are 2, -1 and 2, so neighbouring segments give different interpolated values and
  // the maximum of an inner range need not be its last point.
  return {{10, 1}, {11, 3}, {12, 2}, {13, 4}};
}

TEST_F(SpectrumQueries, NeighboursAnswerTheEnclosingPairAndMoveTheHint) {
  SpectrumSingle& spectrum = spectrumWithPoints(fourPoints());
  struct Case {
    const char* what;
    double x;
    XYPoint left, right;
    std::int64_t hint;
  };
  // The order of the cases matters: they run on one spectrum, and each starts from the hint the
  // case before left. An x equal to a point belongs to the interval on its left, so 11.0 gives the
  // points at 10 and 11 and hint 0.
  const Case cases[] = {
      {"inside, by bisection", 11.5, {11, 3}, {12, 2}, 1},        {"same interval again", 11.7, {11, 3}, {12, 2}, 1},
      {"just below the hint's point", 11.0, {10, 1}, {11, 3}, 0}, {"jump up", 12.5, {12, 2}, {13, 4}, 2},
      {"below the first point", 9.0, {10, 1}, {11, 3}, 0},        {"beyond the last point", 14.0, {13, 4}, {13, 4}, 3},
  };
  for (const Case& c : cases) {
    const auto [left, right] = adjacentPoints(spectrum, c.x);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(right, c.right) << c.what;
    EXPECT_EQ(spectrum.lastAccessedPointIndex(), c.hint) << c.what;
  }
  // The first segment rises by 2 per unit, so one unit below its start the value is 1 - 2 = -1; it
  // is not clipped at zero.
  EXPECT_EQ(interpolatedPointForXValue(spectrum, 9.0), (XYPoint{9.0, -1.0})) << "extrapolates the first segment";
  EXPECT_EQ(closestPointToXValue(spectrum, 11.5), (XYPoint{12, 2})) << "the right one on a tie";
  EXPECT_EQ(closestPointToXValue(spectrum, 11.2), (XYPoint{11, 3}));
}

TEST_F(SpectrumQueries, SparseArraysAnswerWithoutReadingPastThem) {
  SpectrumSingle& empty = spectrumWithPoints({});
  // Without points there is no neighbour to name, so both are default points and not references
  // into an empty array.
  EXPECT_EQ(adjacentPoints(empty, 5.0), SpectrumPointPair{});
  EXPECT_EQ(closestPointToXValue(empty, 5.0), XYPoint{});
  EXPECT_TRUE(dataArrayBetweenXAndX(empty, 0, 10).empty());
  EXPECT_EQ(yMaxBetweenXAndX(empty, 0, 10), 0.0);
  EXPECT_EQ(ySumBetweenXAndX(empty, 0, 10), 0.0);
  EXPECT_TRUE(yExtremaBetweenXAndX(empty, 0, 10).empty());

  SpectrumSingle& lone = spectrumWithPoints({{5, 2}});
  // Below, on and above the only point, it serves as both neighbours, so no index next to it is
  // read.
  for (double x : {4.0, 5.0, 6.0}) {
    const auto [left, right] = adjacentPoints(lone, x);
    EXPECT_EQ(left, (XYPoint{5, 2})) << x;
    EXPECT_EQ(right, (XYPoint{5, 2})) << x;
  }
}

TEST_F(SpectrumQueries, RangesAnswerTheirPointsOrAnInterpolatedMiddle) {
  SpectrumSingle& spectrum = spectrumWithPoints(fourPoints());
  struct Case {
    const char* what;
    double a, b;
    std::vector<XYPoint> points;
  };
  // The second case leaves out the points at 10 and 13 by 0.04 and 0.03 and still gets all four,
  // since the bounds are compared within the uncertainty. In the last case the neighbours are 1
  // apart, too far for an interpolated middle.
  const Case cases[] = {
      {"inner points, bounds in either order", 12.5, 10.5, {{11, 3}, {12, 2}}},
      {"covers the spectrum within the uncertainty", 10.04, 12.97, fourPoints()},
      {"the last point alone", 12.9, 13.0, {{13, 4}}},
      {"the first point alone, the range reaching below it", 9.9, 10.2, {{10, 1}}},
      {"beyond the spectrum", 13.5, 14.0, {}},
      {"narrower than points farther apart than the uncertainty", 11.2, 11.4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dataArrayBetweenXAndX(spectrum, c.a, c.b), c.points) << c.what;

  // No point lies between 10.01 and 10.03, but the neighbours are only 0.04 apart. The answer is
  // the middle x, 10.02, with the intensity halfway between 1 and 3.
  SpectrumSingle& dense = spectrumWithPoints({{10.0, 1}, {10.04, 3}, {11.0, 5}});
  EXPECT_EQ(dataArrayBetweenXAndX(dense, 10.01, 10.03), (std::vector<XYPoint>{{10.02, 2}}))
      << "points within the uncertainty give one point at the middle";

  // The range holds the points at 11 and 12, so the maximum is 3 and the sum 3 + 2 = 5.
  EXPECT_EQ(yMaxBetweenXAndX(spectrum, 10.5, 12.5), 3.0);
  EXPECT_EQ(ySumBetweenXAndX(spectrum, 10.5, 12.5), 5.0);
  EXPECT_EQ(yExtremaBetweenXAndX(spectrum, 9, 14), (std::vector<XYPoint>{{10, 1}, {13, 4}}));
}

// The sum (and the extrema) read from the part of the file around a range equal those of the
// decoded points, bit for bit, for ranges that take all, none, some, one or no point (with and
// without a neighbour close enough for the interpolated middle), and they keep no points.
TEST_F(SpectrumQueries, StoredSumsOfRangesEqualThoseOfTheDecodedPoints) {
  SpectrumSingle& spectrum = newSpectrum();
  // The points form three groups with a spacing of 0.01, wide gaps between them and a lone last
  // point, so the ranges below meet close neighbours, distant ones and the end of the file.
  const std::vector<double> x = {1.00, 1.01, 1.02, 1.10, 1.11, 1.40, 1.41, 1.42, 1.43, 4.00};
  const std::vector<double> y = {1.5, 2.25, 3, 0.125, 7, 2, 9.5, 4, 1, 6};
  ASSERT_TRUE(spectrum.importPointsWithXValuesYValuesToRelativeFilePath(x, y, "Data/sums/scan.dat"));
  std::vector<std::pair<double, double>> ranges;
  // About 630 starts with six widths each; the six ranges of one start lie next to each other in
  // the list.
  for (double lo = 0.95; lo < 4.1; lo += 0.005)
    for (double width : {0.0, 0.004, 0.01, 0.03, 0.3, 3.0}) ranges.emplace_back(lo, lo + width);
  std::vector<double> storedSums;
  std::vector<std::vector<XYPoint>> storedExtrema;
  for (const auto& [lo, hi] : ranges) {
    // The bounds are passed upper first, while the decoded sums further down take them in
    // ascending order; both must give the same result.
    storedSums.push_back(ySumOfStoredPointsBetweenXAndX(spectrum, hi, lo));
    storedExtrema.push_back(yExtremaOfStoredPointsBetweenXAndX(spectrum, hi, lo));
  }
  // Asked together, in groups of six, one or none to read from the file.
  for (std::size_t first = 0; first < ranges.size(); first += 6) {
    std::vector<XBounds> bounds;
    for (std::size_t i = first; i < std::min(first + 6, ranges.size()); ++i)
      bounds.push_back({ranges[i].second, ranges[i].first});
    const std::vector<double> sums = ySumsOfStoredPointsBetween(spectrum, bounds);
    for (std::size_t i = 0; i < bounds.size(); ++i)
      ASSERT_EQ(sums[i], storedSums[first + i]) << ranges[first + i].first << " to " << ranges[first + i].second;
  }
  // And in groups of ranges spread over the spectrum, read from the part of the file around them all.
  for (std::size_t start = 0; start < 60; ++start) {
    std::vector<XBounds> bounds;
    std::vector<std::size_t> picked;
    // The stride is 61, 67, 73, 79 or 85. Each leaves a remainder of 1 on division by six, so
    // successive picks go on to the next width as well as to a later start.
    for (std::size_t i = start; i < ranges.size(); i += 61 + start % 5 * 6) {
      // Ranges of width 3 are left out, so positions in bounds no longer follow the stride; picked
      // keeps the index of each range for the comparison.
      if (ranges[i].second - ranges[i].first > 1.0) continue;
      bounds.push_back({ranges[i].first, ranges[i].second});
      picked.push_back(i);
    }
    const std::vector<double> sums = ySumsOfStoredPointsBetween(spectrum, bounds);
    for (std::size_t i = 0; i < bounds.size(); ++i)
      ASSERT_EQ(sums[i], storedSums[picked[i]]) << ranges[picked[i]].first << " to " << ranges[picked[i]].second;
  }
  // This has to be checked before the loop below, whose queries decode the points and keep them in
  // the spectrum.
  EXPECT_TRUE(spectrum.caches().dataArray.empty()) << "the stored sums and extrema keep no points";
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // Equality is exact on purpose: the stored sum must add the same decoded values and not merely
    // come close.
    ASSERT_EQ(storedSums[i], ySumBetweenXAndX(spectrum, ranges[i].first, ranges[i].second))
        << ranges[i].first << " to " << ranges[i].second;
    ASSERT_EQ(storedExtrema[i], yExtremaBetweenXAndX(spectrum, ranges[i].first, ranges[i].second))
        << ranges[i].first << " to " << ranges[i].second;
  }
  // The points at 1.01, 1.02, 1.10 and 1.11 give 2.25 + 3 + 0.125 + 7 = 12.375. The loop above has
  // filled the cache, so this call runs with decoded points present.
  EXPECT_EQ(ySumOfStoredPointsBetweenXAndX(spectrum, 1.005, 1.115), 12.375) << "with decoded points as well";
}

// The maxima of a row of ranges, each search going on from the range before, are those every range
// finds by bisection: ranges ascending, touching, inside one point's gap (interpolated or not),
// beyond both ends, covering all, a step back, NaN bounds, and points out of order.
TEST(StoredPointsMaxima, RangesInTurnGiveTheMaximaOfTheirBisections) {
  const std::vector<XYPoint> points = {{1.00, 1.5}, {1.01, 2.25}, {1.02, 3}, {1.10, 0.125}, {1.11, 7},
                                       {1.40, 2},   {1.41, 9.5},  {1.42, 4}, {1.43, 1},     {4.00, 6}};
  std::vector<StoredRange> ranges;
  // Each range ends about where the next begins. The third value is the largest gap that is
  // interpolated: 0.015 allows it between points 0.01 apart.
  for (double lo = 0.95; lo < 4.1; lo += 0.0037) ranges.push_back({lo, lo + 0.0037, 0.015});
  ranges.push_back({0.0, 10.0, 0.015});          // all of them
  ranges.push_back({1.005, 1.015, 0.015});       // a step back
  // With 0.001 allowed, the gap of 0.01 between 1.10 and 1.11 is too wide, so nothing is
  // interpolated here.
  ranges.push_back({1.105, 1.106, 0.001});       // no neighbours close enough
  ranges.push_back({std::nan(""), 1.2, 0.015});  // NaN bounds
  ranges.push_back({1.0, std::nan(""), 0.015});
  struct Case {
    const char* what;
    std::vector<XYPoint> points;
    std::optional<double> startX, endX;
  };
  std::vector<XYPoint> shuffled = points;
  // This exchanges the points at 1.02 and 1.41, so x no longer ascends and a search going on from
  // the range before could end elsewhere than a bisection.
  std::swap(shuffled[2], shuffled[6]);
  const Case cases[] = {
      {"stored ends", points, 1.00, 4.00},
      {"no stored ends", points, std::nullopt, std::nullopt},
      {"ends narrower than the points", points, 1.02, 1.42},
      {"out of order", shuffled, 1.00, 4.00},
      {"one point", {{2.0, 3.0}}, 2.0, 2.0},
      {"none", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The results go into a buffer the caller provides, with one slot for each range.
    std::vector<double> maxima(ranges.size());
    // One call handles the whole row, so the search position is carried over the step back and the
    // NaN bounds too; the reference below starts afresh for each range.
    yMaximaOfStoredPointsInRanges(c.points, c.startX, c.endX, ranges, maxima);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const double expected =
          yMaxOfStoredPointsBetween(c.points, c.startX, c.endX, ranges[i].lo, ranges[i].hi, ranges[i].u);
      // Comparing bits is stricter than ==: it tells 0.0 from -0.0, and it lets two equal NaN
      // results match, which == would reject.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(maxima[i]), std::bit_cast<std::uint64_t>(expected))
          << c.what << ": " << ranges[i].lo << " to " << ranges[i].hi << " gives " << maxima[i] << ", not " << expected;
    }
  }
}

TEST_F(SpectrumQueries, WeightedAverageAndChargeSeries) {
  SpectrumSingle& spectrum = spectrumWithPoints(fourPoints());
  // The weighted mean is (33 + 24) / 5 = 11.4, with the bounds given upper first.
  EXPECT_DOUBLE_EQ(weightedAverageBetweenAndX(spectrum, 12.5, 10.5), (11 * 3 + 12 * 2) / 5.0);
  SpectrumSingle& flat = spectrumWithPoints({{10, 0}, {11, 0}, {12, 0}, {13, 0}});
  // The weights sum to 0, which would mean dividing by zero, so the plain mean of 11 and 12 is
  // returned.
  EXPECT_DOUBLE_EQ(weightedAverageBetweenAndX(flat, 10.5, 12.5), 11.5) << "no intensity: the mean x";

  const double proton = 1.007276466812;
  // A member of the series lies at mass / z plus the proton mass. For 4000, z = 2 gives 2001,
  // above the range, and z = 8 falls exactly on the first point and is not counted; with it the
  // sum below would be 33, not 26.
  SpectrumSingle& charges = spectrumWithPoints({{500 + proton, 7}, {1000 + proton, 4}, {2000 + proton, 9}});
  // The range is cut to the spectrum (501 ... 1500): z = 3 ... 7, each taking its closest point,
  // those of m/z 1334, 1001 and 801 the point at 1001, those of 668 and 572 the point at 501.
  EXPECT_DOUBLE_EQ(yReconstructionForProteinMassConsideringDataBetweenXAndX(charges, 4000, 400, 1500), 3 * 4 + 2 * 7);
  // Already z = 1 gives about 301, below the lower bound of 400, and higher charges lie lower
  // still.
  EXPECT_EQ(yReconstructionForProteinMassConsideringDataBetweenXAndX(charges, 300, 400, 1500), 0.0)
      << "no member of the series in the range";
}

TEST_F(SpectrumQueries, DescriptiveNamesAndTexts) {
  SpectrumSingle& wide = spectrumWithPoints({{300, 1}, {2000, 1}});
  wide.setPolarity(true);
  // The name groups thousands with a space and shows no decimals here, while the descriptions
  // further down print 2000.00 without grouping.
  EXPECT_EQ(wide.descriptiveName(), "Spectrum (+) - m/z: 300 - 2 000");
  SpectrumSingle& narrow = spectrumWithPoints({{500.01, 1}, {500.02, 1}});
  // Both bounds read 500.0 at one decimal. The polarity was never set on this spectrum, which
  // gives "neutral" instead of a sign.
  EXPECT_EQ(narrow.descriptiveName(), "Spectrum (neutral) - m/z: 500.0") << "bounds that format alike show once";
  narrow.setSpectrumName("My spectrum");
  // A name that was set replaces the whole generated text, including polarity and range.
  EXPECT_EQ(narrow.descriptiveName(), "My spectrum");
  EXPECT_EQ(wide.objectDescription(), "m/z range: 300.00 - 2000.00");
  EXPECT_EQ(wide.shortObjectDescription(), "(300.00 - 2000.00)");

  const std::vector<PropertyDescriptor> properties = wide.propertiesDescription();
  ASSERT_EQ(properties.size(), 8u);
  EXPECT_EQ(properties[2].propertyName(), "Mass Range: ");
  // The cast throws unless the content is exactly a std::string, so this also checks that the
  // values arrive as finished text. The indexes depend on the order of the list.
  EXPECT_EQ(std::any_cast<std::string>(properties[5].attributeContent()), "2");
  EXPECT_EQ(std::any_cast<std::string>(properties[7].attributeContent()), "No");
}

TEST_F(SpectrumQueries, PartialSpectrumNamesItsFileOnce) {
  SpectrumSingle& spectrum = newSpectrum();
  const std::vector<double> x = {100.0, 100.5, 101.0, 101.5}, y = {1, 2, 3, 4};
  ASSERT_TRUE(spectrum.importPointsWithXValuesYValuesToRelativeFilePath(
      x, y, "MassSpectrometry Data/Spectra/s.specData/scan.dat"));
  // The range takes the points at 100.5 and 101.0 with intensities 2 and 3.
  Expected<SpectrumSingle*> partial = partialSpectrumFromXToX(spectrum, 100.4, 101.1);
  ASSERT_TRUE(partial.has_value()) << partial.error().message();
  EXPECT_EQ((*partial)->dataFileRelativePath(), "MassSpectrometry Data/Spectra/s.specData/derived/scan-p.dat");
  ASSERT_EQ(numberOfPoints(*(*partial)), 2u);
  EXPECT_EQ((*partial)->dataArray().front().y, 2.0);

  // The source is now the partial spectrum, whose file name already ends in -p before the
  // extension.
  Expected<SpectrumSingle*> again = partialSpectrumFromXToX(*(*partial), 100.4, 101.1);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ((*again)->dataFileRelativePath(), "MassSpectrometry Data/Spectra/s.specData/derived/derived/scan-p.dat")
      << "one -p, in the derived folder beside the source's file";
}

TEST_F(SpectrumQueries, StoredCopyCopiesTheFileAndAnnouncesIt) {
  SpectrumSingle& spectrum = newSpectrum();
  spectrum.setSpectrumName("Scan");
  const std::vector<double> x = {100.0, 100.5}, y = {1, 2};
  ASSERT_TRUE(
      spectrum.importPointsWithXValuesYValuesToRelativeFilePath(x, y, "MassSpectrometry Data/Spectra/s.specData/scan"));
  int announcements = 0;
  auto subscription = NotificationCenter::defaultCenter().addObserver("dataLibraryChanged", nullptr,
                                                                      [&](const Notification&) { ++announcements; });

  Expected<SpectrumSingle*> copy = spectrum.objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().message();
  EXPECT_EQ((*copy)->spectrumName(), "Scan copy");
  // The copy must have a file of its own, or replacing or deleting the data of one spectrum would
  // affect the other.
  EXPECT_NE((*copy)->dataFileRelativePath(), spectrum.dataFileRelativePath());
  EXPECT_EQ(DataPointsFile::read(*(*copy)->dataFileURL()), DataPointsFile::read(*spectrum.dataFileURL()));
  EXPECT_EQ((*copy)->dataArray(), spectrum.dataArray());
  // The announcement is delivered through the main queue, so the counter can be relied on only
  // after the pending tasks have run.
  MainQueue::shared().runPendingTasks();
  EXPECT_EQ(announcements, 1);
}

TEST_F(SpectrumQueries, PasteboardCarriesAReference) {
  SpectrumSingle& spectrum = newSpectrum();
  ASSERT_TRUE(context().save().has_value());
  // The general pasteboard is offered no type at all; the reference is meant for the drag
  // pasteboard, which has exactly one.
  EXPECT_EQ(spectrum.writableTypesForPasteboard("general"), std::vector<std::string>{});
  ASSERT_EQ(SpectrumSingle::readableTypesForPasteboard(StoredObjectPasteboard::dragPasteboardName).size(), 1u);

  const std::string type(StoredObjectPasteboard::libraryDataObjectsType);
  const Data archived = spectrum.pasteboardPropertyListForType(type);
  // The data leads back to the very same object in this context, not to a copy of its contents.
  EXPECT_EQ(SpectrumSingle::initWithPasteboardPropertyListOfType(archived, type, context()), &spectrum);
  EXPECT_TRUE(spectrum.pasteboardPropertyListForType("text/plain").empty());
  // The type is checked as well as the data: a valid archive under another type gives null, and so
  // do undecodable bytes under the right type.
  EXPECT_EQ(SpectrumSingle::initWithPasteboardPropertyListOfType(archived, "text/plain", context()), nullptr);
  EXPECT_EQ(SpectrumSingle::initWithPasteboardPropertyListOfType(Data{1, 2, 3}, type, context()), nullptr);
}

TEST_F(SpectrumQueries, NullSpectrumIsAnInMemoryPlaceholder) {
  const std::shared_ptr<const SpectrumAccess> placeholder = SpectrumSingle::nullSpectrum();
  // Comparing the pointers shows that repeated calls share one object.
  EXPECT_EQ(placeholder, SpectrumSingle::nullSpectrum());
  EXPECT_EQ(placeholder->startX(), 0.0);
  EXPECT_EQ(placeholder->endX(), 1000.0);
  // The context was not touched before, so a placeholder inserted into the store would show here
  // as a pending change.
  EXPECT_FALSE(context().hasChanges()) << "nothing is inserted";
}

TEST_F(SpectrumQueries, AChangedModelIsACopyThatReplacesTheOwnModel) {
  SpectrumSingle& spectrum = newSpectrum();
  const std::shared_ptr<const SpectrumModel> model = spectrum.spectrumModel();
  EXPECT_EQ(model, spectrum.spectrumModel()) << "the same model object on every call";
  // The coefficients are copied out before the change, so the check below would notice if the
  // shared model had been altered.
  const std::vector<double> coefficients = model->xAxisModelCoefficients();
  auto changed = std::make_shared<SpectrumModel>(*model);
  changed->setXAxisModelCoefficients({1.0, 0.02});
  spectrum.setMySpectrumModel(changed);
  // The pointers are equal, so the spectrum holds the given object itself; changing it afterwards
  // would change the spectrum's model too.
  EXPECT_EQ(spectrum.spectrumModel(), changed);
  EXPECT_EQ(model->xAxisModelCoefficients(), coefficients) << "the model handed out before stays as it was";
  ASSERT_TRUE(context().save().has_value());
  // The archive is compared after the save, which is when the model set in memory is written into
  // the stored attribute.
  EXPECT_EQ(spectrum.mySpectrumModelData(), std::optional<Data>(changed->archivedData()));
}

}  // namespace
}  // namespace tessivane
