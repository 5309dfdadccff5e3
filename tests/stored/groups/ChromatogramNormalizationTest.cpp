// Chromatogram normalisations: the factor from the ion count factor and the spline of time, how the
// spline is built from points, and the graph pane it asks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/archive/KeyedArchiver.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/GroupDisplayServices.h"
#include "stored/groups/SplineTableArchive.h"
#include "support/stored/GroupStoreFixture.h"

namespace tessivane {
namespace {

// Keeps what would be shown, so that a test can look at it without a user interface. Removing
// views does nothing, as no test here depends on it.
class RecordingDisplayServices : public GroupDisplayServices {
public:
  void removeAllViewsForDataObject(DataCollection&, ManagedObject&) override {}
  void addGraphPane(const std::vector<GraphSeries>& series, const GraphPaneContext& context) override {
    // Series and context are copied, since both arrive as references that need not outlive the
    // call.
    panes.push_back({series, context});
  }
  std::vector<std::pair<std::vector<GraphSeries>, GraphPaneContext>> panes;
};

class ChromatogramNormalizationTest : public testing::GroupStoreFixture {
protected:
  void SetUp() override {
    GroupStoreFixture::SetUp();
    normalization = insert<ChromatogramNormalization>("ChromatogramNormalization");
  }
  ChromatogramNormalization* normalization = nullptr;
};

// The table's columns are bytes: its archive is a few flat items however long the table, and a
// crafted one holding more is refused before it is decoded.
TEST(SplineTableArchive, ArchiveOfMoreThanATableIsAnError) {
  // The values only test storage. All x values are equal, so this table could not serve for
  // interpolation.
  const SplineData table{std::vector<double>(10'000, 1.0), std::vector<double>(10'000, 2.0),
                         std::vector<double>(10'000, 0.0)};
  Expected<SplineData> read = splineTableFromArchive(archivedSplineTable(table));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->yValues, table.yValues);

  // A hundred separate numbers, each under its own key, break the limit on the number of elements
  // while staying flat.
  KeyedArchiver crafted;
  for (int key = 0; key < 100; ++key) crafted.encodeDouble("xValue" + std::to_string(key), 1.0);
  read = splineTableFromArchive(ArchivedBytes{crafted.encodedData()});
  ASSERT_FALSE(read.has_value());
  EXPECT_THAT(read.error().message(), ::testing::HasSubstr("more than 32 elements"));
  KeyedArchiver numbers;
  // The opposite case: a single key, but with the numbers as an array of separate values instead
  // of bytes. This one is refused for its nesting depth.
  numbers.encodeValue("xValues", ArchiveValue::Array(1000, ArchiveValue(1.0)));
  read = splineTableFromArchive(ArchivedBytes{numbers.encodedData()});
  ASSERT_FALSE(read.has_value());
  EXPECT_THAT(read.error().message(), ::testing::HasSubstr("nested deeper than 2 levels"));
}

TEST_F(ChromatogramNormalizationTest, FactorIsOneWithoutAFunction) {
  normalization->setChromatogramIonCountNormalization(0.25);
  // The ion count factor of 0.25 is set but not applied: without a function the result is 1 and
  // not 0.25.
  for (double t : {0.0, 15.0, 1e4}) EXPECT_EQ(normalization->quantityNormalizationFactorForTime(t), 1.0);
}

TEST_F(ChromatogramNormalizationTest, FactorIsTheIonCountFactorTimesTheSpline) {
  normalization->setChromatogramIonCountNormalization(0.5);
  // The points are given with the later time first, so building the spline has to put them in
  // order itself. Both have the value 2, so the spline is constant and the factor is 0.5 * 2 = 1
  // at each time.
  ASSERT_TRUE(normalization->generateNormalizationFunctionParametersFromDataPoints({{20, 2.0}, {10, 2.0}}).has_value());
  EXPECT_DOUBLE_EQ(normalization->quantityNormalizationFactorForTime(15), 1.0);
  // Time 40 lies beyond the last point at 20, and the constant carries on.
  EXPECT_DOUBLE_EQ(normalization->quantityNormalizationFactorForTime(40), 1.0) << "the ends continue";

  // A straight function is followed exactly; the table survives the store.
  ASSERT_TRUE(normalization->generateNormalizationFunctionParametersFromDataPoints({{0, 1}, {10, 2}, {20, 3}}).has_value());
  // The refresh after the save drops what the object holds in memory, so the next factor has to
  // come from the table as it was stored.
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(context().refreshObject(normalization).has_value());
  // Halfway between the points (0, 1) and (10, 2) the spline gives 1.5, and the ion count factor
  // of 0.5 makes it 0.75.
  EXPECT_NEAR(normalization->quantityNormalizationFactorForTime(5), 0.5 * 1.5, 1e-9);
  // A missing ion count factor and a missing function act differently: here 0 * 1.5 = 0, whereas
  // no function gives 1.
  normalization->setChromatogramIonCountNormalization(std::nullopt);
  EXPECT_EQ(normalization->quantityNormalizationFactorForTime(5), 0) << "a missing ion count factor reads as 0";
  // The table read is that of the stored function at each moment: an unreadable one gives 1.
  normalization->setNormalizationFunctionParameters(ArchivedBytes{Data{0x01, 0x02}});
  EXPECT_EQ(normalization->quantityNormalizationFactorForTime(5), 1.0);
  EXPECT_EQ(normalization->normalizationFunction(), std::nullopt);
}

TEST_F(ChromatogramNormalizationTest, BadPointListsKeepOrDropTheNormalisation) {
  ASSERT_TRUE(normalization->generateNormalizationFunctionParametersFromDataPoints({{10, 2.0}, {20, 4.0}}).has_value());
  std::optional<SplineData> before = normalization->normalizationFunction();
  // A single point is refused, and the refusal must come before the stored function is touched, as
  // the comparison with the earlier y values shows.
  Expected<void> onePoint = normalization->generateNormalizationFunctionParametersFromDataPoints({{10, 3.0}});
  ASSERT_FALSE(onePoint.has_value());
  EXPECT_EQ(onePoint.error().code(), 88);
  EXPECT_EQ(normalization->normalizationFunction()->yValues, before->yValues) << "the old function stays";

  // An empty list is not an error. It means that no normalisation is wanted, so the call succeeds
  // and deletes the object it was called on; callers must not go on using it.
  ASSERT_TRUE(normalization->generateNormalizationFunctionParametersFromDataPoints({}).has_value());
  EXPECT_TRUE(normalization->isDeleted());
}

TEST_F(ChromatogramNormalizationTest, AChromatogramIsNormalisedOneWayOnly) {
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  auto* referenceGroup = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  chromatogram->setMolecularReferenceGroup(referenceGroup);
  // Setting null must not disturb the reference group, because that group belongs to a
  // chromatogram which this normalisation is not linked to.
  normalization->setChromatogram(nullptr);
  EXPECT_EQ(chromatogram->molecularReferenceGroup(), referenceGroup);
  // Linking the normalisation clears the chromatogram's reference group, since the two ways of
  // normalising exclude each other.
  normalization->setChromatogram(chromatogram);
  EXPECT_EQ(chromatogram->molecularReferenceGroup(), nullptr);
  EXPECT_EQ(normalization->chromatogram(), chromatogram);
}

TEST_F(ChromatogramNormalizationTest, GraphPaneShowsTheTimeDependentPart) {
  RecordingDisplayServices services;
  // The services are installed globally, so the pointer to this local object has to be taken out
  // again before the test ends.
  GroupDisplayServices::install(&services);
  normalization->addDataGraphViewShowingNormalizationAtPosition({1, 2});
  EXPECT_TRUE(services.panes.empty()) << "no function, no pane";
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  // The name has 28 characters, more than the label may hold, and letters that take two bytes in
  // UTF-8. Cutting by bytes instead of characters would show up as a wrong length or a broken
  // letter.
  chromatogram->setChromatogramName("Läufe einer längeren Messung");
  normalization->setChromatogram(chromatogram);
  ASSERT_TRUE(normalization->generateNormalizationFunctionParametersFromDataPoints({{10, 2.0}, {20, 4.0}}).has_value());
  normalization->addDataGraphViewShowingNormalizationAtPosition({1, 2});
  // Done before the first ASSERT that follows the call. A failed ASSERT returns at once and would
  // otherwise leave the global pointer aimed at a destroyed local.
  GroupDisplayServices::install(nullptr);
  ASSERT_EQ(services.panes.size(), 1u);
  const auto& [series, paneContext] = services.panes.front();
  ASSERT_EQ(series.size(), 1u);
  // Seven characters from the start, the ellipsis and seven from the end make 15.
  EXPECT_EQ(series[0].label, "Läufe e…Messung") << "15 characters, never cut inside one";
  EXPECT_EQ(series[0].pointStyle, 3);
  EXPECT_FALSE(series[0].points.empty());
  EXPECT_EQ(paneContext.yAxisLabel, "Normalization Factor");
  EXPECT_EQ(paneContext.contentInfo, "excluding Total Ion Count Normalization");
  EXPECT_EQ(paneContext.position, (XYPoint{1, 2}));
}

}  // namespace
}  // namespace tessivane
