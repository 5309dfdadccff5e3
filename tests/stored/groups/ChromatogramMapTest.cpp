// Chromatogram maps: the intensity range of their cells, the archived map data, and what the pane
// manager and the time transformator receive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/archive/KeyedArchiver.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "support/stored/GroupStoreFixture.h"

namespace tessivane {
namespace {

constexpr float noData = std::numeric_limits<float>::lowest();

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
  for (const Case& c : cases)
    EXPECT_EQ(mapIntensityRange(c.values), (MapIntensityRange{c.min, c.max})) << c.what;
}

TEST(ChromatogramMapData, ArchiveIsReadBack) {
  ChromatogramMapData data = mapOf({1, 2, noData});
  data.xyRange = MapRect{400, 0, 1200, 60};
  Expected<std::optional<ChromatogramMapData>> read = chromatogramMapDataFromArchive(ArchivedBytes{data.archivedData()});
  ASSERT_TRUE(read.has_value() && read->has_value());
  EXPECT_EQ((*read)->cells, data.cells);
  EXPECT_EQ((*read)->mapSize, (MapSize{3, 1}));
  EXPECT_EQ((*read)->xyRange, data.xyRange);
  read = chromatogramMapDataFromArchive(ArchivedBytes{});
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->has_value()) << "empty data is no map data";
  EXPECT_FALSE(chromatogramMapDataFromArchive(ArchivedBytes{Data{0xff, 0x00, 0x13}}).has_value());
}

// The map's entries are bytes, so its archive is a few flat items however large the map: a crafted
// one is refused before it is decoded.
TEST(ChromatogramMapData, ArchiveOfMoreThanMapDataIsAnError) {
  struct Case {
    const char* what;
    std::function<void(KeyedArchiver&)> fill;
    const char* message;
  };
  const Case cases[] = {
      {"numbers instead of bytes",
       [](KeyedArchiver& archiver) { archiver.encodeValue("mapData", ArchiveValue::Array(1000, ArchiveValue(1.0))); },
       "nested deeper than 2 levels"},
      {"a hundred keys",
       [](KeyedArchiver& archiver) {
         for (int key = 0; key < 100; ++key) archiver.encodeDouble("cell" + std::to_string(key), 1.0);
       },
       "more than 32 elements"},
  };
  for (const Case& c : cases) {
    KeyedArchiver crafted;
    c.fill(crafted);
    Expected<std::optional<ChromatogramMapData>> read =
        chromatogramMapDataFromArchive(ArchivedBytes{crafted.encodedData()});
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_THAT(read.error().message(), ::testing::HasSubstr(c.message)) << c.what;
  }
}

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
  map->setDisplayManager(&manager);
  map->setMapData(mapOf({noData, 4, 16}));
  EXPECT_EQ(map->intensityMin(), 4);
  EXPECT_EQ(map->intensityMax(), 16);
  EXPECT_EQ(manager.lower, 4);
  EXPECT_EQ(manager.upper, 7) << "a range the pane already has is kept";
  EXPECT_EQ(manager.maximum, 4) << "the square root of the map's maximum";

  map->setMapData(mapOf({noData, noData}));
  EXPECT_EQ(map->intensityMin(), 0);
  EXPECT_EQ(map->intensityMax(), 1);
  map->setMapData(mapOf({3, 8}));
  map->setMapData(ArchivedBytes{Data{0xff, 0x00, 0x13}});
  EXPECT_EQ(map->intensityMin(), 0) << "unreadable data is a map without cells";
  EXPECT_EQ(map->intensityMax(), 1);
  map->setMapData(std::optional<ArchivedBytes>());
  EXPECT_FALSE(map->mapData().has_value());
  EXPECT_EQ(map->intensityMax(), 1) << "nil data derives nothing";
}

TEST_F(ChromatogramMapTest, TakesItsChromatogramsDataAndTimeSpan) {
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  chromatogram->setDuration(45);
  chromatogram->setMapData(ArchivedBytes{mapOf({2, 9}).archivedData()});
  auto* map = insert<ChromatogramMap>("ChromatogramMap");
  EXPECT_EQ(map->timeRange(), (Interval{0, 0}));
  EXPECT_EQ(map->mzRange(), (Interval{0, 0}));
  map->setChromatogram(chromatogram);
  EXPECT_EQ(map->intensityMax(), 9);
  EXPECT_EQ(map->timeRange(), (Interval{0, 45}));

  auto plain = std::make_unique<ChromatogramTimeTransformator>();
  map->setTimeTransformator(std::move(plain));
  EXPECT_TRUE(map->mapData().has_value()) << "a transformator without a time table keeps the data";
  auto withTable = std::make_unique<ChromatogramTimeTransformator>();
  withTable->eigenToNormTimeXValues = std::vector<double>{0, 10};
  map->setTimeTransformator(std::move(withTable));
  EXPECT_FALSE(map->mapData().has_value());
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(context().refreshObject(map).has_value());
  EXPECT_EQ(map->timeTransformator(), nullptr) << "dropped with the object's memory";
}

}  // namespace
}  // namespace tessivane
