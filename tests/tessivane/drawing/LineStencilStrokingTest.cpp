// Tests of stroking paths of many short lines by learnt stencils: byte for byte what the painter
// strokes itself, over backgrounds, colours, image edges, long lines and a system clip, and the
// painters and paths left to the painter untouched.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QRegion>

#include "tessivane/drawing/LineStencilStroking.h"

namespace tessivane {
namespace {

constexpr int imageWidth = 300;
constexpr int imageHeight = 160;

// Crosses and pluses at count random places (some over the edges), with a long line now and then.
QPainterPath symbolLines(int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(-4.0, imageWidth + 4.0), y(-4.0, imageHeight + 4.0), size(2.0, 4.5);
  QPainterPath path;
  for (int i = 0; i < count; ++i) {
    const double cx = x(random), cy = y(random), r = size(random);
    if (i % 3 == 0) {
      path.moveTo(cx - r, cy);
      path.lineTo(cx + r, cy);
      path.moveTo(cx, cy - r);
      path.lineTo(cx, cy + r);
    } else {
      path.moveTo(cx - r, cy - r);
      path.lineTo(cx + r, cy + r);
      path.moveTo(cx + r, cy - r);
      path.lineTo(cx - r, cy + r);
    }
    if (i % 97 == 0) {
      path.moveTo(cx, cy);
      path.lineTo(cx + 60.0, cy - 25.0);
    }
  }
  return path;
}

QImage background(int kind) {
  QImage image(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
  if (kind == 0) image.fill(Qt::white);
  if (kind == 1) image.fill(QColor(30, 30, 34));
  if (kind == 2) {
    std::mt19937 random(7);
    for (int row = 0; row < imageHeight; ++row) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
      for (int column = 0; column < imageWidth; ++column) line[column] = qPremultiply(random() | 0x40000000u);
    }
  }
  return image;
}

struct Surface {
  QTransform transform;
  QRegion systemClip;
};

// The image after the stencils (or the painter itself) stroke path with pen; stencilled tells
// whether the stencils took it.
QImage stroked(QImage image, const QPainterPath& path, const QPen& pen, const Surface& surface, bool byStencil,
               bool* stencilled = nullptr) {
  image.paintEngine()->setSystemClip(surface.systemClip);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setTransform(surface.transform);
  const bool taken = byStencil && strokeShortLinesByStencil(painter, path, pen);
  if (stencilled != nullptr) *stencilled = taken;
  if (!byStencil) painter.strokePath(path, pen);
  painter.end();
  return image;
}

TEST(LineStencilStroking, DrawsTheSamePixelsAsThePainter) {
  const QPainterPath path = symbolLines(1'500, 5);
  const Surface flipped{QTransform(1, 0, 0, -1, 0, imageHeight), {}};
  const Surface mirrored{QTransform(-1, 0, 0, 1, imageWidth, 0.25), {}};
  const Surface clipped{QTransform(1, 0, 0, -1, 0.5, imageHeight), QRegion(40, 20, 180, 100)};
  struct Case {
    std::string what;
    int background;
    QColor colour;
    Surface surface;
  };
  const Case cases[] = {
      {"red on white, flipped", 0, QColor(200, 30, 30), flipped},
      {"blue on dark, mirrored", 1, QColor(0, 122, 255), mirrored},
      {"black on noise, flipped", 2, QColor(0, 0, 0), flipped},
      {"yellow on noise, mirrored", 2, QColor(255, 230, 0), mirrored},
      {"grey on white, clipped by the system", 0, QColor(120, 120, 120), clipped},
  };
  for (const Case& c : cases) {
    const QPen pen(c.colour, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    bool stencilled = false;
    const QImage expected = stroked(background(c.background), path, pen, c.surface, false);
    // Twice: the second time every stencil is learnt already.
    for (int round = 0; round < 2; ++round) {
      const QImage actual = stroked(background(c.background), path, pen, c.surface, true, &stencilled);
      EXPECT_TRUE(stencilled) << c.what;
      EXPECT_TRUE(actual == expected) << c.what << ", round " << round;
    }
  }
}

// Thousands of crosses within the image, none left to the painter: enough pixels for the stencils
// to be laid in bands of columns at once, which must leave every pixel as laying them in turn does.
TEST(LineStencilStroking, ManyStencilsDrawTheSamePixelsAsThePainter) {
  std::mt19937 random(21);
  std::uniform_real_distribution<double> x(4.0, imageWidth - 4.0), y(4.0, imageHeight - 4.0);
  QPainterPath path;
  for (int i = 0; i < 11'000; ++i) {
    const double cx = x(random), cy = y(random);
    path.moveTo(cx - 3.0, cy - 3.0);
    path.lineTo(cx + 3.0, cy + 3.0);
    path.moveTo(cx + 3.0, cy - 3.0);
    path.lineTo(cx - 3.0, cy + 3.0);
  }
  const QPen pen(QColor(200, 30, 30), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  for (const Surface& surface : {Surface{QTransform(1, 0, 0, -1, 0, imageHeight), {}},
                                 Surface{QTransform(1, 0, 0, -1, 0.25, imageHeight), QRegion(33, 10, 201, 120)}}) {
    bool stencilled = false;
    const QImage expected = stroked(background(2), path, pen, surface, false);
    EXPECT_TRUE(stroked(background(2), path, pen, surface, true, &stencilled) == expected);
    EXPECT_TRUE(stencilled);
  }
}

// Left of the image, a line whose ends QPainterPath takes for one point: the painter still draws
// a pixel of it, and so must the line handed back to it.
TEST(LineStencilStroking, DrawsALineWhoseEndsThePathTakesForOne) {
  QPainterPath path;
  path.moveTo(20.0, 20.0);
  path.lineTo(25.0, 25.0);
  path.moveTo(-0.2, 50.0 + 1.0e-13);
  path.lineTo(-0.2, 60.0);
  path.setElementPositionAt(path.elementCount() - 1, -0.2, 50.0);
  const QPen pen(QColor(200, 30, 30), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  const Surface flipped{QTransform(1, 0, 0, -1, 0, imageHeight), {}};
  const QImage expected = stroked(background(0), path, pen, flipped, false);
  ASSERT_NE(expected.pixel(0, imageHeight - 51), background(0).pixel(0, imageHeight - 51));
  bool stencilled = false;
  EXPECT_TRUE(stroked(background(0), path, pen, flipped, true, &stencilled) == expected);
  EXPECT_TRUE(stencilled);
}

TEST(LineStencilStroking, LeavesWhatItCannotMatchToThePainter) {
  const QPainterPath lines = symbolLines(50, 9);
  QPainterPath curved = lines;
  curved.cubicTo(10, 10, 20, 30, 40, 10);
  const QPen pen(QColor(200, 30, 30), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  QPen translucent = pen;
  translucent.setColor(QColor(200, 30, 30, 128));
  QPen wide = pen;
  wide.setWidthF(2.0);
  QPen squareEnds = pen;
  squareEnds.setCapStyle(Qt::SquareCap);
  const Surface flipped{QTransform(1, 0, 0, -1, 0, imageHeight), {}};
  const Surface scaled{QTransform::fromScale(2.0, 2.0), {}};
  const Surface twoRects{QTransform(), QRegion(0, 0, 10, 10) + QRegion(50, 50, 10, 10)};
  struct Case {
    std::string what;
    QPainterPath path;
    QPen pen;
    Surface surface;
  };
  const Case cases[] = {
      {"a curve", curved, pen, flipped},         {"a translucent colour", lines, translucent, flipped},
      {"a wide pen", lines, wide, flipped},      {"square ends", lines, squareEnds, flipped},
      {"a scaling transform", lines, pen, scaled}, {"a system clip of two rectangles", lines, pen, twoRects},
  };
  const QImage untouched = background(0);
  for (const Case& c : cases) {
    bool stencilled = true;
    EXPECT_TRUE(stroked(background(0), c.path, c.pen, c.surface, true, &stencilled) == untouched) << c.what;
    EXPECT_FALSE(stencilled) << c.what;
  }
  QImage image = background(0);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setClipRect(0, 0, 50, 50);
  EXPECT_FALSE(strokeShortLinesByStencil(painter, lines, pen)) << "a clip of the painter's own";
  painter.setClipping(false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  EXPECT_FALSE(strokeShortLinesByStencil(painter, lines, pen)) << "no antialiasing";
}

}  // namespace
}  // namespace tessivane
