// Tests of stroking dense polylines through their column envelope: the same pixels as the whole path,
// the paths that must be stroked as they are, and tall runs filled as pixel columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "tessivane/drawing/DensePathStroking.h"

namespace tessivane {
namespace {

// A noisy peak of count points over 0..1 in x, flipped and scaled into a 400 x 200 image.
QPainterPath noisyTrace(int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(0.0, 0.1);
  QPainterPath path;
  for (int i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) / count;
    const double y = std::exp(-std::pow((x - 0.5) * 10.0, 2)) + noise(random);
    if (i == 0)
      path.moveTo(x, y);
    else
      path.lineTo(x, y);
    if (i == count / 3) path.moveTo(x, 0.5);  // a second run starts mid-way
  }
  return path;
}

const QTransform traceToImage(400.0, 0.0, 0.0, -150.0, 0.0, 180.0);

QImage strokedImage(const QPainterPath& path, bool antialiased, bool dense) {
  QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  const QPainterPath mapped = traceToImage.map(path);
  const QPen pen(Qt::black, 1.0);
  if (dense)
    strokeDensePath(painter, mapped, pen);
  else
    painter.strokePath(mapped, pen);
  return image;
}

TEST(DensePathStroking, TheEnvelopeKeepsFourPointsPerColumnAtMost) {
  const QPainterPath trace = noisyTrace(20'000, 3);
  std::optional<QPainterPath> envelope = columnEnvelopeOfPolyline(trace, traceToImage);
  ASSERT_TRUE(envelope);
  EXPECT_LE(envelope->elementCount(), 4 * 400 + 8);
  EXPECT_EQ(QPointF(envelope->elementAt(0)), QPointF(trace.elementAt(0)));
  EXPECT_EQ(QPointF(envelope->elementAt(envelope->elementCount() - 1)), QPointF(trace.elementAt(trace.elementCount() - 1)));
}

TEST(DensePathStroking, AnAliasedHairlineLightsAlmostTheSamePixels) {
  const QPainterPath trace = noisyTrace(20'000, 5);
  const QImage whole = strokedImage(trace, false, false);
  const QImage reduced = strokedImage(trace, false, true);
  int differing = 0, inked = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) {
      differing += whole.pixel(x, y) != reduced.pixel(x, y);
      inked += whole.pixel(x, y) != qRgb(255, 255, 255);
    }
  EXPECT_LT(differing, inked / 50);
}

TEST(DensePathStroking, AnAntialiasedHairlineDiffersByLittle) {
  const QPainterPath trace = noisyTrace(20'000, 7);
  const QImage whole = strokedImage(trace, true, false);
  const QImage reduced = strokedImage(trace, true, true);
  double difference = 0.0, ink = 0.0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) {
      difference += std::abs(qGray(whole.pixel(x, y)) - qGray(reduced.pixel(x, y)));
      ink += 255 - qGray(whole.pixel(x, y));
    }
  // The whole path lays dozens of faint zigzags over each column where the envelope lays one line:
  // the band's core is the same, its fringe a little lighter.
  EXPECT_LT(difference, 0.1 * ink);
}

TEST(DensePathStroking, PathsThatCannotBeReducedAreLeftWhole) {
  QPainterPath curved = noisyTrace(100, 1);
  curved.cubicTo(0.2, 0.2, 0.3, 0.3, 0.4, 0.4);
  EXPECT_FALSE(columnEnvelopeOfPolyline(curved, traceToImage)) << "curves";
  EXPECT_FALSE(columnEnvelopeOfPolyline(noisyTrace(100, 1), QTransform().rotate(30))) << "a rotation";
  QPainterPath sparse;
  sparse.moveTo(0, 0);
  sparse.lineTo(0.5, 1);
  sparse.lineTo(1, 0);
  EXPECT_FALSE(columnEnvelopeOfPolyline(sparse, traceToImage)) << "one point per column saves nothing";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(columnEnvelopeOfPolyline(noisyTrace(100, 1), QTransform(nan, 0, 0, 1, 0, 0))) << "a NaN scale";
  QPainterPath farReaching;  // a band's edge scaled to a whole trace's range: pixel rows beyond an int
  farReaching.moveTo(10.0, -1.0e12);
  farReaching.lineTo(10.2, 1.0e12);
  farReaching.lineTo(10.4, -1.0e12);
  EXPECT_FALSE(steepRunsOfPolyline(farReaching, QTransform())) << "rows beyond an int";
  EXPECT_FALSE(columnEnvelopeOfPolyline(noisyTrace(100, 1), QTransform::fromScale(1.0e12, 1.0))) << "columns beyond an int";
}

// Sticks as the spectrum curve draws them: baseline, top, baseline, at x 0.0137 apart over 0..1 with
// heights from 0.05 to 1, flipped and scaled into the 400 x 200 image.
QPainterPath sticks(int count) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> height(0.05, 1.0);
  QPainterPath path;
  path.moveTo(0.0, 0.0);
  for (int i = 0; i < count; ++i) {
    const double x = 0.0137 * static_cast<double>(i);
    path.lineTo(x, 0.0);
    path.lineTo(x, height(random));
    path.lineTo(x, 0.0);
  }
  return path;
}

TEST(DensePathStroking, SteepSegmentsBecomePixelColumnsAndTheWayBackIsTheSameRun) {
  const QPainterPath path = traceToImage.map(sticks(60));
  const std::optional<SteepSplit> split = steepRunsOfPolyline(path, QTransform());
  ASSERT_TRUE(split);
  ASSERT_EQ(split->steepRuns.size(), 60u);  // up and down each stick: one run
  std::mt19937 random(9);
  std::uniform_real_distribution<double> height(0.05, 1.0);
  for (std::size_t i = 0; i < split->steepRuns.size(); ++i) {
    const QRect run = split->steepRuns[i];
    const QPointF top = traceToImage.map(QPointF(0.0137 * static_cast<double>(i), height(random)));
    EXPECT_EQ(run.left(), static_cast<int>(std::floor(top.x()))) << i;
    EXPECT_EQ(run.width(), 1) << i;
    EXPECT_EQ(run.top(), static_cast<int>(std::floor(top.y()))) << i;
    EXPECT_EQ(run.bottom() + 1, 180) << i;  // down to the baseline
  }
  // What is left to stroke is the baseline.
  for (int i = 0; i < split->rest.elementCount(); ++i) EXPECT_EQ(split->rest.elementAt(i).y, 180.0) << i;

  QPainterPath shallow;
  shallow.moveTo(0.0, 50.0);
  for (int x = 1; x < 300; ++x) shallow.lineTo(x * 0.5, 50.0 + 0.2 * x);
  EXPECT_FALSE(steepRunsOfPolyline(shallow, QTransform())) << "no steep segment";
  QPainterPath leaning;
  leaning.moveTo(10.0, 10.0);
  leaning.lineTo(12.5, 60.0);
  EXPECT_FALSE(steepRunsOfPolyline(leaning, QTransform())) << "more than a pixel across";
  EXPECT_FALSE(steepRunsOfPolyline(path, QTransform().rotate(30))) << "a rotation";
  EXPECT_FALSE(steepRunsOfPolyline(path, QTransform(0.0, 0.0, 0.0, 1.0, 0.0, 0.0))) << "a transform folding x away";
}

// The whole stroke goes up and back down each stick, laying its antialiased fringe twice; drawn
// once, a stick inks about one pixel a row, which its run fills.
// Symbols at many points, as graphs draw them: crosses have no steep segment, the plus sign's
// upright stroke is one.
TEST(DensePathStroking, OnlySymbolsWithUprightStrokesHaveSteepRuns) {
  QPainterPath crosses, pluses;
  for (int i = 0; i < 50; ++i) {
    const double x = 10.0 + 7.0 * i, y = 100.0 + (i % 5);
    crosses.moveTo(x - 3, y - 3);
    crosses.lineTo(x + 3, y + 3);
    crosses.moveTo(x + 3, y - 3);
    crosses.lineTo(x - 3, y + 3);
    pluses.moveTo(x - 3, y);
    pluses.lineTo(x + 3, y);
    pluses.moveTo(x, y - 3);
    pluses.lineTo(x, y + 3);
  }
  EXPECT_FALSE(steepRunsOfPolyline(crosses, QTransform()));
  const std::optional<SteepSplit> split = steepRunsOfPolyline(pluses, QTransform());
  ASSERT_TRUE(split);
  EXPECT_EQ(split->steepRuns.size(), 50u);
  EXPECT_FALSE(columnEnvelopeOfPolyline(crosses, QTransform())) << "short runs";
}

// A run taller than the engine fills on its own thread goes in pieces: in a translucent colour, a
// row filled twice or left out would show.
TEST(DensePathStroking, ATallRunFillsEveryRowOfItsColumnOnce) {
  const QColor translucent(200, 30, 30, 128);
  QImage background(40, 400, QImage::Format_ARGB32_Premultiplied);
  background.fill(QColor(20, 120, 220));
  for (const int height : {95, 96, 97, 190, 391}) {
    QImage stroked = background, filled = background;
    {
      QPainter painter(&stroked);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, 400.0));  // as graphs draw
      QPainterPath line(QPointF(10.25, 395.0));
      line.lineTo(10.25, 395.0 - height);
      strokeDensePath(painter, line, QPen(translucent, 1.0));
    }
    QPainter(&filled).fillRect(QRect(10, 5, 1, height), translucent);
    EXPECT_EQ(stroked, filled) << height << " rows";
  }
}

TEST(DensePathStroking, AnAntialiasedStickInksAsMuchAsOneStrokeUpAndNoFurtherThanAPixelAway) {
  QPainterPath once;
  const QPainterPath stroked = sticks(60);
  for (int i = 0; i + 1 < stroked.elementCount(); ++i) {
    const QPainterPath::Element from = stroked.elementAt(i), to = stroked.elementAt(i + 1);
    if (from.x == to.x && to.y > from.y) {
      once.moveTo(from.x, from.y);
      once.lineTo(to.x, to.y);
    }
  }
  const QImage reference = strokedImage(once, true, false);
  const QImage split = strokedImage(stroked, true, true);
  double referenceInk = 0.0, splitInk = 0.0;
  int astray = 0;
  for (int y = 0; y < reference.height() - 21; ++y)  // above the baseline
    for (int x = 0; x < reference.width(); ++x) {
      referenceInk += 255 - qGray(reference.pixel(x, y));
      splitInk += 255 - qGray(split.pixel(x, y));
      if (qGray(split.pixel(x, y)) > 128) continue;
      bool near = false;
      for (int dx = -1; dx <= 1 && !near; ++dx)
        near = x + dx >= 0 && x + dx < reference.width() && qGray(reference.pixel(x + dx, y)) < 230;
      astray += !near;
    }
  EXPECT_NEAR(splitInk, referenceInk, 0.15 * referenceInk);
  EXPECT_EQ(astray, 0);
}

}  // namespace
}  // namespace tessivane
