// ChromatographicDataPoint and DataPointsObject: archives, time order, descriptions.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/text/NumberFormatter.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/DataPointsObject.h"
#include "stored/StoredArchiveTypes.h"

namespace tessivane {
namespace {

class DataPointValuesTest : public ::testing::Test {
protected:
  void SetUp() override { registerStoredArchiveTypes(); }
};

std::vector<std::string> propertyNames(const std::vector<PropertyDescriptor>& properties) {
  std::vector<std::string> names;
  for (const PropertyDescriptor& property : properties) names.push_back(property.propertyName());
  return names;
}

std::string contentText(const PropertyDescriptor& property) {
  return std::any_cast<std::string>(property.attributeContent());
}

TEST_F(DataPointValuesTest, ChromatographicPointArchivesItsTimeInSinglePrecisionAndCopiesIt) {
  const ChromatographicDataPoint point(500.25, 1e4, 12.3);
  Expected<std::shared_ptr<DataPoint>> decoded = KeyedUnarchiver::unarchivedObject<DataPoint>(
      KeyedArchiver::archivedDataWithRootObject(point), {ChromatographicDataPoint::typeName});
  ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
  auto chromatographic = std::dynamic_pointer_cast<ChromatographicDataPoint>(*decoded);
  ASSERT_NE(chromatographic, nullptr);
  EXPECT_EQ(chromatographic->timeValue(), static_cast<double>(12.3f));
  EXPECT_EQ(chromatographic->xValue(), 500.25);
  const ChromatographicDataPoint copy = point;
  EXPECT_EQ(copy.timeValue(), 12.3);
}

TEST_F(DataPointValuesTest, TimeOrder) {
  const ChromatographicDataPoint early(1, 1, 2.0), late(1, 1, 3.0), alsoEarly(5, 9, 2.0);
  EXPECT_EQ(early.compareTime(late), -1);
  EXPECT_EQ(late.compareTime(early), 1);
  EXPECT_EQ(early.compareTime(alsoEarly), 0);
  EXPECT_EQ(compareChromatographicDataPointsByTime(late, early), 1);
  EXPECT_EQ(ChromatographicDataPoint(3, 4).timeValue(), 0.0);
}

TEST_F(DataPointValuesTest, PointsObjectRoundTripsMixedPoints) {
  auto object = std::make_shared<DataPointsObject>(std::vector<std::shared_ptr<DataPoint>>{
      std::make_shared<DataPoint>(100.5, 3), std::make_shared<ChromatographicDataPoint>(200.25, 8, 4.5)});
  Expected<std::shared_ptr<DataPointsObject>> decoded = KeyedUnarchiver::unarchivedObject<DataPointsObject>(
      KeyedArchiver::archivedDataWithRootObject(*object),
      {DataPointsObject::typeName, DataPoint::typeName, ChromatographicDataPoint::typeName});
  ASSERT_TRUE(decoded.has_value()) << decoded.error().description();
  ASSERT_EQ((*decoded)->content().size(), 2u);
  EXPECT_EQ((*decoded)->content()[0]->xValue(), 100.5);
  auto second = std::dynamic_pointer_cast<ChromatographicDataPoint>((*decoded)->content()[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->timeValue(), 4.5);
}

TEST_F(DataPointValuesTest, PointsObjectRefusesContentThatIsNotPoints) {
  const ArchiveValue contents[] = {ArchiveValue("points"), ArchiveValue(ArchiveValue::Array{ArchiveValue(1.0)})};
  for (const ArchiveValue& content : contents) {
    KeyedArchiver archiver;
    archiver.encodeValue(DataPointsObject::contentKey, content);
    Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archiver.encodedData());
    ASSERT_TRUE(unarchiver.has_value());
    EXPECT_FALSE(DataPointsObject::decodeWithCoder(*unarchiver).has_value());
  }
}

TEST_F(DataPointValuesTest, DescriptionsByNumberOfPoints) {
  NumberFormatter formatter;
  formatter.setMinimumFractionDigits(1);
  auto empty = std::make_shared<DataPointsObject>();
  EXPECT_EQ(empty->objectDescription(), "0 points");
  EXPECT_EQ(propertyNames(empty->propertiesDescription(formatter, formatter)),
            std::vector<std::string>{"Number of Points: "});

  auto one = std::make_shared<DataPointsObject>(
      std::vector<std::shared_ptr<DataPoint>>{std::make_shared<DataPoint>(445.12, 20)});
  EXPECT_EQ(one->objectDescription(), "1 points");
  const std::vector<PropertyDescriptor> oneProperties = one->propertiesDescription(formatter, formatter);
  EXPECT_EQ(propertyNames(oneProperties), (std::vector<std::string>{"Number of Points: ", "Max. Intensity: "}));
  EXPECT_EQ(contentText(oneProperties[1]), "(445.12, 20.0)");

  auto three = std::make_shared<DataPointsObject>(std::vector<std::shared_ptr<DataPoint>>{
      std::make_shared<DataPoint>(400.004, 5), std::make_shared<DataPoint>(410, 9),
      std::make_shared<DataPoint>(420.5, 9)});
  EXPECT_EQ(three->objectDescription(), "3 points, m/z range: 400.00 - 420.50");
  EXPECT_EQ(three->shortObjectDescription(), "3 points");
  const std::vector<PropertyDescriptor> properties = three->propertiesDescription(formatter, formatter);
  EXPECT_EQ(propertyNames(properties),
            (std::vector<std::string>{"Number of Points: ", "x-Range: ", "Max. Intensity: "}));
  EXPECT_EQ(contentText(properties[0]), "3");
  EXPECT_EQ(contentText(properties[1]), "400.004 - 420.5");
  EXPECT_EQ(contentText(properties[2]), "(410.0, 9.0)");
  three.reset();
  EXPECT_FALSE(properties[0].attributeContent().has_value());
}

TEST_F(DataPointValuesTest, MaxDataPointIsTheFirstLargest) {
  auto first = std::make_shared<DataPoint>(1, 7);
  DataPointsObject object({std::make_shared<DataPoint>(0, 2), first, std::make_shared<DataPoint>(2, 7)});
  EXPECT_EQ(object.maxDataPoint(), first);
  const double lowest = std::numeric_limits<float>::lowest();
  DataPointsObject floor({std::make_shared<DataPoint>(3, lowest)});
  EXPECT_EQ(floor.maxDataPoint()->xValue(), 0.0);
  EXPECT_EQ(floor.maxDataPoint()->yValue(), 0.0);
  EXPECT_EQ(DataPointsObject().maxDataPoint()->yValue(), 0.0);
}

}  // namespace
}  // namespace tessivane
