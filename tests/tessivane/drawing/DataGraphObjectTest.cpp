// Tests of data series and their container: points kept in ascending x, styles and symbols, the
// chain, caches, extremes, descriptions and archives.
#include <any>
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/groups/GroupDisplayServices.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingArchive.h"

namespace tessivane {
namespace {

using Points = std::vector<XYPoint>;

// Checks DataGraphObject and the container that holds several of them. Setting points sorts them
// by x, refreshes the derived values and bounds, and then notifies observers; setters for drawing
// properties report through the same "dataPoints" key. Series refer to their neighbours by weak
// links, so somebody else, such as a container, has to own them. The last tests build a container
// from plain GraphSeries values and send one through an archive and back.
TEST(DataGraphObject, AFreshSeriesHasTheCrossAndTheDefaults) {
  auto series = std::make_shared<DataGraphObject>();
  EXPECT_EQ(series->pointStyle(), 2u);
  EXPECT_EQ(series->pointSymbol(), DataGraphObject::pointSymbolForPointStyle(2));
  EXPECT_FALSE(series->connected());
  EXPECT_EQ(series->label(), "unlabeled");
  EXPECT_EQ(series->color(), Color::named(NamedColor::textColor));
  EXPECT_TRUE(series->points().empty());
  EXPECT_EQ(series->dataBounds(), zeroRect);
  EXPECT_TRUE(series->xValues().empty());
  EXPECT_FALSE(series->secondDerivative());
  EXPECT_FALSE(series->testMouseHitForPoints(Point{0, 0}, 1, 1));
}

TEST(DataGraphObject, DescendingPointsComeBackSortedWithTheCachesFilled) {
  auto series = DataGraphObject::make(Points{{3, 30}, {1, 10}, {2, 5}});
  EXPECT_EQ(std::vector<XYPoint>(series->points().begin(), series->points().end()), (Points{{1, 10}, {2, 5}, {3, 30}}));
  EXPECT_EQ(std::vector<double>(series->yValues().begin(), series->yValues().end()), (std::vector<double>{10, 5, 30}));
  // Rect is x, y, width, height: x runs from 1 to 3 and y from 5 to 30, hence a width of 2 and a
  // height of 25.
  EXPECT_EQ(series->dataBounds(), (Rect{1, 5, 2, 25}));
  const auto equalX = std::make_shared<const Points>(Points{{1, 3}, {1, 1}, {2, 0}});
  series->setDataPoints(equalX);
  // This compares pointers, not contents: an array already in ascending x is kept as it is,
  // without a copy, and y does not break ties, so {1, 3} stays before {1, 1}.
  EXPECT_EQ(series->dataPoints(), equalX) << "equal x values are not re-sorted";
}

TEST(DataGraphObject, TheSurveyOfThePointsFollowsThem) {
  auto series = DataGraphObject::make(Points{{1, 10}, {2, 5}, {3, 30}});
  EXPECT_TRUE(series->pointsAreFinite());
  EXPECT_EQ(series->finitePointsBounds(), (Rect{1, 5, 2, 25}));
  std::optional<Rect> heard;
  // The handler reads the bounds while the change is being reported, so they must be brought up to
  // date before observers are told; otherwise it would hear those of the old points.
  Subscription observation = series->observe("dataPoints", [&](const Change&) { heard = series->finitePointsBounds(); });
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The points with a NaN and an infinite y are left out of the bounds. (2, 4) and (4, 8) remain,
  // which gives x 2, y 4, width 2 and height 4.
  series->setDataPoints(std::make_shared<const Points>(Points{{0, nan}, {2, 4}, {4, 8}, {5, INFINITY}}));
  EXPECT_EQ(heard, (Rect{2, 4, 2, 4})) << "an observer hears the new points' bounds";
  EXPECT_FALSE(series->pointsAreFinite());
  series->setDataPoints(std::make_shared<const Points>(Points{{0, nan}}));
  EXPECT_EQ(series->finitePointsBounds(), zeroRect) << "no finite point";
}

TEST(DataGraphObject, TheSameArrayTwiceCallsTheChangeHandlerOnce) {
  auto series = std::make_shared<DataGraphObject>();
  int calls = 0;
  series->setDataPointsChange([&](const DataGraphObject::Points&) { ++calls; });
  const auto points = std::make_shared<const Points>(Points{{1, 1}});
  series->setDataPoints(points);
  // Passing the array that is already set counts as no change, so the handler stays at one call.
  series->setDataPoints(points);
  EXPECT_EQ(calls, 1);
}

TEST(DataGraphObject, StyleZeroAndConnectionKeepEachOtherConsistent) {
  auto series = std::make_shared<DataGraphObject>();
  series->setLabel("");
  EXPECT_EQ(series->label(), "unlabeled");
  // Style 0 has no symbol, so an unconnected series with it would show nothing; setting it
  // therefore turns the connection on.
  series->setPointStyle(0);
  EXPECT_TRUE(series->connected());
  EXPECT_FALSE(series->pointSymbol());
  // The reverse case: taking away the line from a series without a symbol moves it from style 0 to
  // style 3, so its points stay visible.
  series->setConnected(false);
  EXPECT_EQ(series->pointStyle(), 3u);
  EXPECT_TRUE(DataGraphObject::pointStyleIsFilled(3));
  // A style number without a symbol gives nullopt, so callers must test the result before using
  // the path.
  EXPECT_FALSE(DataGraphObject::pointSymbolForPointStyle(9));
  const std::optional<BezierPath> star = DataGraphObject::pointSymbolForPointStyle(5);
  ASSERT_TRUE(star);
  // The star is not symmetric about its origin: it reaches from y -4.47975 to 4.5.
  EXPECT_DOUBLE_EQ(star->path.boundingRect().top(), -2.9865 * 1.5);
  EXPECT_DOUBLE_EQ(star->path.boundingRect().bottom(), 3 * 1.5);
}

TEST(DataGraphObject, ObserversOfThePointsHearTheDrawingPropertiesToo) {
  auto series = std::make_shared<DataGraphObject>();
  int changes = 0;
  Subscription subscription = series->observe("dataPoints", [&](const Change&) { ++changes; });
  series->setDataPoints(std::make_shared<const Points>(Points{{1, 1}}));
  series->setColor(Color::named(NamedColor::systemRed));
  series->setLabel("curve");
  series->setPointStyle(4);
  series->setConnected(true);
  series->setLineWidth(2);
  series->setIsHidden(true);
  // Seven setters ran and each changed a value, so each counts exactly once; none may report twice
  // or stay silent.
  EXPECT_EQ(changes, 7);
  // Made while the subscription is still active, yet the count is still 7 at the end: this flag
  // does not report to observers of the points.
  series->setXValuesEditable(true);
  subscription.cancel();
  series->setLabel("other");
  EXPECT_EQ(changes, 7);
}

TEST(DataGraphObject, LinkingEitherSideLinksBoth) {
  auto points = DataGraphObject::make({});
  auto curve = DataGraphObject::make({});
  // One call sets both directions, here from the former side and below from the next side, so
  // callers need not keep the two ends in step.
  points->setNextObject(curve);
  EXPECT_EQ(curve->formerObject(), points);
  auto other = DataGraphObject::make({});
  other->setFormerObject(curve);
  EXPECT_EQ(curve->nextObject(), other);
  // This drops the only owner of the curve. Both neighbours merely refer to it, so it is destroyed
  // and the link reads as null instead of dangling.
  curve.reset();
  EXPECT_EQ(points->nextObject(), nullptr) << "links are weak";
}

TEST(DataGraphObject, ExtremaAndSecondDerivativeComeFromThePoints) {
  auto series = DataGraphObject::make(Points{{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}});
  // Both limits are inclusive, and the result is the lowest point followed by the highest.
  EXPECT_EQ(series->yExtremaBetween(1, 3), (Points{{1, 1}, {3, 9}}));
  // A range that holds a single point gives that point as both lowest and highest, so a result has
  // either two entries or, as on the next check, none.
  EXPECT_EQ(series->yExtremaBetween(2, 2), (Points{{2, 4}, {2, 4}}));
  EXPECT_TRUE(series->yExtremaBetween(2.2, 2.8).empty());
  std::optional<std::span<const double>> second = series->secondDerivative();
  ASSERT_TRUE(second);
  ASSERT_EQ(second->size(), 5u);
  // The values are x squared; around index 2 the difference 1 - 2 * 4 + 9 = 2 is positive, as the
  // curve bends upwards.
  EXPECT_GT((*second)[2], 0.0);
}

TEST(DataGraphObject, DrawnElementsGiveTheDataBoundsButTheLabelDoesNot) {
  auto series = DataGraphObject::make(Points{{0, 0}, {10, 10}});
  auto line = std::make_shared<DrawElement>();
  BezierPath path;
  path.path.moveTo(-1, 2);
  path.path.lineTo(12, 5);
  line->setGraphic(path);
  auto label = std::make_shared<DrawElement>();
  label->setGraphic(QStringLiteral("far away"));
  label->setViewX(1000);
  series->setDrawElements({{"line", line}, {"label", label}});
  // Once there are drawn elements, the bounds come from them and not from the points: the path
  // spans x -1 to 12 and y 2 to 5. The text at x 1000 is ignored, or it would stretch the width
  // far beyond 13.
  EXPECT_EQ(series->dataBounds(), (Rect{-1, 2, 13, 3}));
  series->setDrawElements({});
  // Emptying the elements gives the zero rectangle; the bounds do not go back to those of the
  // points, which span 0 to 10.
  EXPECT_EQ(series->dataBounds(), zeroRect);
}

TEST(DataGraphObject, ACopyLeavesOutHiddenFlagChainAndHandler) {
  auto series = DataGraphObject::make(Points{{1, 2}});
  series->setIsHidden(true);
  series->setLabel("norm values");
  series->setLinkInfo({{"chromatogramURIString", "tessivane-store://run/1"}});
  series->setNextObject(DataGraphObject::make({}));
  const auto copy = series->copy();
  EXPECT_EQ(copy->label(), "norm values");
  EXPECT_EQ(copy->linkInfo(), series->linkInfo());
  // The copy gets an array of its own with equal contents, so the pointers differ while the values
  // match.
  EXPECT_NE(copy->dataPoints(), series->dataPoints());
  EXPECT_EQ(*copy->dataPoints(), *series->dataPoints());
  EXPECT_FALSE(copy->isHidden());
  EXPECT_EQ(copy->nextObject(), nullptr);
}

TEST(DataGraphObjectsContainer, DescribesItsSeries) {
  auto empty = std::make_shared<DataGraphObjectsContainer>();
  EXPECT_EQ(empty->objectDescription(), "0 graph objects");
  std::vector<PropertyDescriptor> properties = empty->propertiesDescription();
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0].propertyName(), "Graph Objects: ");

  auto container = DataGraphObjectsContainer::fromGraphSeries(
      {GraphSeries{.points = {{2, 1}, {1, 2}}, .pointStyle = 0, .connected = true, .label = "curve"},
       GraphSeries{.points = {{1, 1}}, .pointStyle = 7, .label = "", .linkURI = "tessivane-store://run/7"}});
  container->content()[1]->setIsHidden(true);
  EXPECT_EQ(container->kindOfObject(), "Graph Objects");
  EXPECT_EQ(container->objectDescription(), "2 graph objects");
  properties = container->propertiesDescription();
  ASSERT_EQ(properties.size(), 2u);
  // The second property appears here where the empty container had just one. Its content must be a
  // std::string, as any_cast throws for any other type.
  EXPECT_EQ(std::any_cast<std::string>(properties[1].attributeContent()), "1");
  // The points were given as x 2, then 1, so the container's series are sorted like those made
  // directly.
  EXPECT_EQ(container->content()[0]->points().front().x, 1.0);
  EXPECT_EQ(container->content()[1]->label(), "unlabeled");
  EXPECT_EQ(container->content()[1]->linkInfo().at("chromatogramURIString"), "tessivane-store://run/7");
}

TEST(DataGraphObjectsContainer, TheArchiveKeepsSeriesAndTheirChain) {
  // The archive types have to be registered before anything is encoded or decoded below.
  registerFoundationsArchiveTypes();
  registerDrawingArchiveTypes();
  // The tiny 1e-300 would be lost if values were rounded or narrowed to float on the way; the
  // comparison below is exact.
  auto points = DataGraphObject::make(Points{{3, 1.25}, {1, 1e-300}});
  points->setColor(Color::named(NamedColor::systemGreen));
  points->setPointStyle(5);
  points->setXValuesEditable(true);
  auto curve = DataGraphObject::make(Points{{1, 2}, {3, 4}});
  // Style 0 also connects the curve, which is why connected is expected after decoding although it
  // is never set by name.
  curve->setPointStyle(0);
  curve->setLineWidth(2.5);
  curve->setIsHidden(true);
  curve->setLinkInfo({{"chromatogramURIString", "x"}});
  points->setNextObject(curve);
  // The links are weak, so the container's content is what keeps the decoded series alive; the
  // chain checked at the end must lead to these same objects, not to duplicates.
  DataGraphObjectsContainer container({points, curve});
  Expected<std::shared_ptr<DataGraphObjectsContainer>> decoded =
      KeyedUnarchiver::unarchivedObject<DataGraphObjectsContainer>(
          KeyedArchiver::archivedDataWithRootObject(container), {DataGraphObjectsContainer::typeName});
  ASSERT_TRUE(decoded) << decoded.error().description();
  ASSERT_EQ((*decoded)->content().size(), 2u);
  const auto& back = (*decoded)->content();
  EXPECT_EQ(*back[0]->dataPoints(), *points->dataPoints());
  EXPECT_EQ(back[0]->color(), points->color());
  EXPECT_EQ(back[0]->pointStyle(), 5u);
  EXPECT_TRUE(back[0]->xValuesEditable());
  EXPECT_EQ(back[1]->lineWidth(), 2.5);
  EXPECT_TRUE(back[1]->connected());
  EXPECT_TRUE(back[1]->isHidden());
  EXPECT_EQ(back[1]->linkInfo(), curve->linkInfo());
  EXPECT_EQ(back[0]->nextObject(), back[1]);
  EXPECT_EQ(back[1]->formerObject(), back[0]);
}

}  // namespace
}  // namespace tessivane
