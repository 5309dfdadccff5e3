// Tests of laying an antialiased hairline straight into a painter's image: lines as the painter
// strokes them but for rounding, curves with as much ink and no pixel astray, the system clip and
// the image's edges kept, and the painters, pens and paths left to the painter untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>
#include <QtGui/QRegion>

#include "tessivane/drawing/AntialiasedHairline.h"

namespace tessivane {
namespace hairline_test {
namespace {

constexpr int imageWidth = 320;
constexpr int imageHeight = 180;
const QColor ink(10, 60, 200);
const QPen hairline(ink, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);

// A curve through count noisy points of a peak, from point to point a cubic whose control points
// follow the slope through the neighbours: jagged, as a graph draws a noisy series.
QPainterPath jaggedCurve(int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(0.0, 0.1);
  std::vector<QPointF> points;
  for (int i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) / count;
    points.emplace_back(10.0 + 300.0 * x, 20.0 + 120.0 * (std::exp(-std::pow((x - 0.5) * 8.0, 2)) + noise(random)));
  }
  const auto slope = [&](int i) {
    const QPointF before = points[static_cast<std::size_t>(std::max(i - 1, 0))];
    const QPointF after = points[static_cast<std::size_t>(std::min(i + 1, count - 1))];
    return (after.y() - before.y()) / (after.x() - before.x());
  };
  QPainterPath path(points.front());
  for (int i = 1; i < count; ++i) {
    const QPointF from = points[static_cast<std::size_t>(i - 1)], to = points[static_cast<std::size_t>(i)];
    const double third = (to.x() - from.x()) / 3.0;
    path.cubicTo(from + QPointF(third, slope(i - 1) * third), to - QPointF(third, slope(i) * third), to);
  }
  return path;
}

QPainterPath lineFrom(QPointF from, QPointF to) {
  QPainterPath path(from);
  path.lineTo(to);
  return path;
}

QImage whiteImage(QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
  QImage image(imageWidth, imageHeight, format);
  image.fill(Qt::white);
  return image;
}

struct Stroke {
  QImage image;
  bool laid = false;
};

// The image after path is stroked with pen: by the hairline (laid tells whether it took the path)
// or by the painter itself. The painter flips the image as a graph view does.
Stroke stroked(QImage image, const QPainterPath& path, const QPen& pen, bool byHairline, const QRegion& systemClip = {}) {
  image.paintEngine()->setSystemClip(systemClip);
  Stroke result;
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, imageHeight));
    if (byHairline)
      result.laid = strokeAntialiasedHairline(painter, path, pen);
    else
      painter.strokePath(path, pen);
  }
  result.image = std::move(image);
  return result;
}

int inkAt(const QImage& image, int x, int y) { return 255 - qGray(image.pixel(x, y)); }

struct Comparison {
  double inkRatio = 0.0;  // ours over the painter's
  int largestDifference = 0;
  int astray = 0;  // pixels inked by one that are more than a pixel from any the other inked
};

Comparison compare(const QImage& ours, const QImage& painters) {
  Comparison result;
  double oursInk = 0.0, paintersInk = 0.0;
  const auto inkedNear = [](const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (image.valid(x + dx, y + dy) && inkAt(image, x + dx, y + dy) > 0) return true;
    return false;
  };
  for (int y = 0; y < imageHeight; ++y)
    for (int x = 0; x < imageWidth; ++x) {
      const int a = inkAt(ours, x, y), b = inkAt(painters, x, y);
      oursInk += a;
      paintersInk += b;
      result.largestDifference = std::max(result.largestDifference, std::abs(a - b));
      if ((a > 0 && !inkedNear(painters, x, y)) || (b > 0 && !inkedNear(ours, x, y))) ++result.astray;
    }
  result.inkRatio = paintersInk > 0.0 ? oursInk / paintersInk : 0.0;
  return result;
}

TEST(AntialiasedHairline, LinesAreThePaintersButForRounding) {
  struct Case {
    std::string name;
    QPainterPath path;
  };
  QPainterPath polyline(QPointF(5.5, 20.25));
  for (int i = 1; i < 40; ++i) polyline.lineTo(5.5 + 7.7 * i, 20.25 + (i % 2 == 0 ? 0.0 : 13.6 + 0.3 * i));
  const std::vector<Case> cases{
      {"steep", lineFrom({10.3, 5.2}, {30.7, 150.9})},
      {"shallow", lineFrom({5.5, 80.25}, {290.2, 60.6})},
      {"diagonal", lineFrom({40.0, 20.0}, {160.0, 140.0})},
      {"within one pixel", lineFrom({50.2, 50.3}, {50.7, 50.4})},
      {"on pixel edges", lineFrom({60.0, 10.0}, {60.0, 90.0})},
      {"zigzag", polyline},
  };
  for (const Case& c : cases) {
    const Stroke ours = stroked(whiteImage(), c.path, hairline, true);
    ASSERT_TRUE(ours.laid) << c.name;
    const Comparison comparison = compare(ours.image, stroked(whiteImage(), c.path, hairline, false).image);
    EXPECT_LE(comparison.largestDifference, 4) << c.name;
    EXPECT_EQ(comparison.astray, 0) << c.name;
  }
}

TEST(AntialiasedHairline, CurvesHaveThePaintersInkAndNoPixelAstray) {
  QPainterPath loop;
  loop.addEllipse(QPointF(150.0, 80.0), 60.0, 40.0);
  for (const QPainterPath& curve : std::vector<QPainterPath>{jaggedCurve(150, 3), jaggedCurve(400, 5), loop}) {
    const Stroke ours = stroked(whiteImage(), curve, hairline, true);
    ASSERT_TRUE(ours.laid);
    const Comparison comparison = compare(ours.image, stroked(whiteImage(), curve, hairline, false).image);
    EXPECT_NEAR(comparison.inkRatio, 1.0, 0.02);
    EXPECT_EQ(comparison.astray, 0);
    // Where the two flatten a curve apart, a pixel's share of ink differs by a quarter at most.
    EXPECT_LE(comparison.largestDifference, 80);
  }
}

TEST(AntialiasedHairline, ACurveInksThePixelsItPassesAndNoneBeside) {
  // A quarter of a circle about (60, 20) of radius 100, as one cubic, in the painter's y-up
  // coordinates.
  constexpr double radius = 100.0, handle = 0.5523 * radius;
  QPainterPath arc(QPointF(160.0, 20.0));
  arc.cubicTo(QPointF(160.0, 20.0 + handle), QPointF(60.0 + handle, 120.0), QPointF(60.0, 120.0));
  const QImage image = stroked(whiteImage(), arc, hairline, true).image;
  for (double degrees = 5.0; degrees < 90.0; degrees += 10.0) {
    const double angle = degrees * M_PI / 180.0;
    const auto pixelAt = [&](double distance) {
      return QPoint(static_cast<int>(std::floor(60.0 + distance * std::cos(angle))),
                    static_cast<int>(std::floor(imageHeight - (20.0 + distance * std::sin(angle)))));
    };
    int darkest = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) darkest = std::max(darkest, inkAt(image, pixelAt(radius).x() + dx, pixelAt(radius).y() + dy));
    EXPECT_GT(darkest, 120) << "on the curve at " << degrees;
    EXPECT_EQ(image.pixel(pixelAt(radius + 3.0)), qRgb(255, 255, 255)) << "outside at " << degrees;
    EXPECT_EQ(image.pixel(pixelAt(radius - 3.0)), qRgb(255, 255, 255)) << "inside at " << degrees;
  }
}

TEST(AntialiasedHairline, KeepsToTheSystemClipAndTheImage) {
  // The curve runs off the image on the left and right.
  QPainterPath curve = jaggedCurve(200, 9).translated(-40.0, 0.0);
  curve.addPath(jaggedCurve(200, 9).translated(60.0, 0.0));
  const QRect clip(70, 30, 150, 100);
  const Stroke ours = stroked(whiteImage(), curve, hairline, true, QRegion(clip));
  ASSERT_TRUE(ours.laid);
  const Stroke painters = stroked(whiteImage(), curve, hairline, false, QRegion(clip));
  int inkInside = 0;
  for (int y = 0; y < imageHeight; ++y)
    for (int x = 0; x < imageWidth; ++x) {
      if (!clip.contains(x, y)) {
        EXPECT_EQ(ours.image.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
      }
      inkInside += inkAt(ours.image, x, y);
    }
  EXPECT_GT(inkInside, 0);
  EXPECT_EQ(compare(ours.image, painters.image).astray, 0);
  // Off the image altogether, nothing is drawn and nothing breaks.
  const Stroke away = stroked(whiteImage(), curve.translated(0.0, 5000.0), hairline, true);
  EXPECT_TRUE(away.laid);
  EXPECT_EQ(away.image, whiteImage());
}

TEST(AntialiasedHairline, LeavesWhatItCannotDrawToThePainter) {
  const QPainterPath curve = jaggedCurve(60, 1);
  struct Case {
    std::string name;
    QPen pen;
    QImage image;
    QPainterPath path;
  };
  QPen translucent = hairline;
  translucent.setColor(QColor(10, 60, 200, 128));
  QPen wide = hairline;
  wide.setWidthF(2.0);
  QPen squareEnds = hairline;
  squareEnds.setCapStyle(Qt::SquareCap);
  QPen dashed = hairline;
  dashed.setStyle(Qt::DashLine);
  const std::vector<Case> cases{
      {"translucent", translucent, whiteImage(), curve},
      {"wide", wide, whiteImage(), curve},
      {"square ends", squareEnds, whiteImage(), curve},
      {"dashed", dashed, whiteImage(), curve},
      {"another format", hairline, whiteImage(QImage::Format_RGB888), curve},
      {"too far out", hairline, whiteImage(), curve.translated(1.0e12, 0.0)},
  };
  for (const Case& c : cases) {
    const Stroke result = stroked(c.image, c.path, c.pen, true);
    EXPECT_FALSE(result.laid) << c.name;
    EXPECT_EQ(result.image, c.image) << c.name;
  }
  // A painter that clips, scales, or does not antialias is left alone too.
  const auto declined = [&](const std::function<void(QPainter&)>& setUp) {
    QImage image = whiteImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    setUp(painter);
    const bool laid = strokeAntialiasedHairline(painter, curve, hairline);
    painter.end();
    return !laid && image == whiteImage();
  };
  EXPECT_TRUE(declined([](QPainter& painter) { painter.setClipRect(QRect(0, 0, 100, 100)); }));
  EXPECT_TRUE(declined([](QPainter& painter) { painter.scale(2.0, 2.0); }));
  EXPECT_TRUE(declined([](QPainter& painter) { painter.setRenderHint(QPainter::Antialiasing, false); }));
  EXPECT_TRUE(declined([](QPainter& painter) { painter.setOpacity(0.5); }));
}

}  // namespace
}  // namespace hairline_test
}  // namespace tessivane
