// Chromatogram maps: the intensity range of their cells, the stored map data, and what the pane
// manager and the time transformator receive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "support/stored/GroupStoreFixture.h"

namespace tessivane {
namespace {

// The mark for a cell without data. lowest() is the most negative float; min() would be the
// smallest positive normal one and could be taken for a real intensity.
constexpr float noData = std::numeric_limits<float>::lowest();

// Makes a map one row high with a column for each cell. The size is taken before the move, because
// the size of a moved-from vector can no longer be relied on.
ChromatogramMapData mapOf(std::vector<float> cells) {
  ChromatogramMapData data;
  data.mapSize = MapSize{cells.size(), 1};
  data.cells = std::move(cells);
  return data;
}

TEST(MapIntensityRange, ComesFromTheCellsWithData) {
  struct Case { const char* what; std::vector<float> values; float min; float max; };
  const Case cases[] = {
      {"no cells", {}, 0, 1},
      {"no cell with data", {noData, noData}, 0, 1},
      {"equal intensities", {5, 5, noData}, 5, 6},
      {"equal small intensities", {0.25f, 0.25f}, 0.25f, 1.25f},
      {"only negative intensities", {-4, -2}, 0, 1},
      {"a spread", {noData, 3, 250, 17}, 3, 250},
  };
  // Each case goes through both ways of finding the range, from floats and from stored bytes,
  // which must agree. When all values are equal the maximum is raised by 1, so 5 gives 5 to 6 and
  // the range is never empty. Cells without data or with only negative values give 0 to 1.
  for (const Case& c : cases) {
    EXPECT_EQ(mapIntensityRange(c.values), (MapIntensityRange{c.min, c.max})) << c.what;
    EXPECT_EQ(mapIntensityRangeOfStoredCells(*storedCellBytes(c.values)), (MapIntensityRange{c.min, c.max}))
        << c.what << ", read from the stored cells";
  }
}

TEST(ChromatogramMapData, StoredDictionaryIsReadBack) {
  ChromatogramMapData data = mapOf({1, 2, noData});
  data.xyRange = MapRect{400, 0, 1200, 60};
  ChromatogramMapData read = ChromatogramMapData::fromDictionary(data.dictionary());
  EXPECT_EQ(read.cells, data.cells);
  EXPECT_EQ(read.mapSize, (MapSize{3, 1}));
  EXPECT_EQ(read.xyRange, data.xyRange);

  // 1.0f has the bit pattern 0x3f800000 and -2.0f has 0xc0000000. Written with the lowest byte
  // first they give the eight bytes expected here.
  EXPECT_EQ(*storedCellBytes(std::vector<float>{1.0f, -2.0f}), (Data{0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0}))
      << "little-endian floats";

  // Five bytes hold one whole float, 1.0, and one byte left over. Size and range are absent, and
  // read back as default values instead of failing.
  ChromatogramMapDataDictionary partial{std::make_shared<const Data>(Data{0, 0, 0x80, 0x3f, 0x01}), std::nullopt,
                                        std::nullopt};
  // The single cell of 1 is both minimum and maximum, so the maximum is raised to 2.
  EXPECT_EQ(mapIntensityRangeOfStoredCells(*partial.mapData), (MapIntensityRange{1, 2}))
      << "bytes beyond whole floats are ignored by the range too";
  read = ChromatogramMapData::fromDictionary(partial);
  EXPECT_EQ(read.cells, std::vector<float>{1.0f}) << "bytes beyond whole floats are ignored";
  EXPECT_EQ(read.mapSize, MapSize{});
  EXPECT_EQ(read.xyRange, MapRect{});
}

// Stands in for the manager of the map pane. An empty optional means that the pane has no value
// yet, which is how the map knows what it may fill in.
class FakeMapManager : public MapDisplayManager {
public:
  std::optional<double> lower, upper, maximum;
  std::optional<double> lowerNormRangeValue() const override { return lower; }
  void setLowerNormRangeValue(double value) override { lower = value; }
  std::optional<double> upperNormRangeValue() const override { return upper; }
  void setUpperNormRangeValue(double value) override { upper = value; }
  std::optional<double> intensityMax() const override { return maximum; }
  void setIntensityMax(double value) override { maximum = value; }
};

class ChromatogramMapTest : public testing::GroupStoreFixture {};

TEST_F(ChromatogramMapTest, NewMapDataSetsTheRangeAndFillsTheManagersGaps) {
  auto* map = insert<ChromatogramMap>("ChromatogramMap");
  FakeMapManager manager;
  manager.upper = 7;
  // Attached before the data is set, because setMapData() is what passes the range on to the
  // manager.
  map->setDisplayManager(&manager);
  map->setMapData(mapOf({noData, 4, 16}));
  EXPECT_EQ(map->intensityMin(), 4);
  EXPECT_EQ(map->intensityMax(), 16);
  EXPECT_EQ(manager.lower, 4);
  EXPECT_EQ(manager.upper, 7) << "a range the pane already has is kept";
  // sqrt(16) = 4. That this equals the lower range value is chance: the lower value is the
  // smallest cell, taken without a root.
  EXPECT_EQ(manager.maximum, 4) << "the square root of the map's maximum";

  map->setMapData(mapOf({noData, noData}));
  EXPECT_EQ(map->intensityMin(), 0);
  EXPECT_EQ(map->intensityMax(), 1);
  // A map with a real range, 3 to 8, comes first, so that the return to 0 to 1 in the next step
  // can be seen.
  map->setMapData(mapOf({3, 8}));
  map->setMapData(ChromatogramMapDataDictionary{});
  EXPECT_EQ(map->intensityMin(), 0) << "data without cells is a map without cells";
  EXPECT_EQ(map->intensityMax(), 1);
  // The type is written out to pass a missing dictionary, as opposed to the empty dictionary
  // above. mapData() is then empty too, and the range stays at what the previous call left.
  map->setMapData(std::optional<ChromatogramMapDataDictionary>());
  EXPECT_FALSE(map->mapData().has_value());
  EXPECT_EQ(map->intensityMax(), 1) << "nil data derives nothing";
}

TEST_F(ChromatogramMapTest, TakesItsChromatogramsDataAndTimeSpan) {
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  chromatogram->setDuration(45);
  // The chromatogram holds its data in the dictionary form. The map turns it back into cells when
  // it takes the data over, and derives the maximum of 9 from them.
  chromatogram->setMapData(mapOf({2, 9}).dictionary());
  auto* map = insert<ChromatogramMap>("ChromatogramMap");
  EXPECT_EQ(map->timeRange(), (Interval{0, 0}));
  EXPECT_EQ(map->mzRange(), (Interval{0, 0}));
  // One call supplies both the intensity range and the time range. Before it, both ranges read as
  // {0, 0} and not as an error.
  map->setChromatogram(chromatogram);
  EXPECT_EQ(map->intensityMax(), 9);
  EXPECT_EQ(map->timeRange(), (Interval{0, 45}));

  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* base = insert<Chromatogram>("Chromatogram");
  group->addChromatograms({chromatogram, base});
  map->setTimeTransformator(std::make_unique<ChromatogramTimeTransformator>(group, base, chromatogram));
  EXPECT_TRUE(map->mapData().has_value()) << "a transformator of unaligned chromatograms keeps the data";
  // Both members need an alignment with a transformation, also the base that serves as the
  // reference, or the transformator cannot be enabled.
  for (Chromatogram* member : {chromatogram, base}) {
    auto* alignment = insert<ChromatogramAlignment>("ChromatogramAlignment");
    alignment->setChromatogramGroup(group);
    alignment->setAlignedChromatogram(member);
    alignment->setReferenceChromatogram(base);
    // The identity changes no time, yet the map data is dropped below. A transformator that can be
    // enabled is enough for that, whether or not it would move anything.
    alignment->setAxisTransformation(ChromatogramAxisTransformation::identity(0));
  }
  map->setTimeTransformator(std::make_unique<ChromatogramTimeTransformator>(group, base, chromatogram));
  EXPECT_FALSE(map->mapData().has_value());
  // Saved first so that the refresh has a stored state to go back to; the transformator is not
  // part of that state.
  Expected<void> saved = context().save();
  ASSERT_TRUE(saved.has_value()) << saved.error().description();
  ASSERT_TRUE(context().refreshObject(map).has_value());
  EXPECT_EQ(map->timeTransformator(), nullptr) << "dropped with the object's memory";
}

}  // namespace
}  // namespace tessivane
