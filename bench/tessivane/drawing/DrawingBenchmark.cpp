// Benchmarks of the drawing layer on a 1920 x 1080 premultiplied ARGB target, one core: a long curve
// as one path element (antialiased and aliased), many text elements under a new transform and in a
// full paint, a map image, and sorting a million points into a data series.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "support/OffscreenApplication.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DensePathStroking.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane {
namespace {

constexpr int targetWidth = 1920;
constexpr int targetHeight = 1080;

QImage target() {
  QImage image(targetWidth, targetHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// Paints the container's drawables into image as its paint event would.
void paintInto(DrawContainer& container, QImage& image, bool antialiased) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  painter.setTransform(QTransform(1, 0, 0, -1, 0, targetHeight));
  for (const auto& drawable : container.drawElements()) drawable->draw(painter);
}

// A chromatogram-like trace of count points over the full width.
std::shared_ptr<DrawElement> traceOf(std::size_t count) {
  BezierPath path;
  path.path.reserve(static_cast<int>(count));
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(0.0, 0.05);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(count);
    const double y = std::exp(-std::pow((x - 0.5) * 12.0, 2)) + noise(random);
    if (i == 0)
      path.path.moveTo(x, y);
    else
      path.path.lineTo(x, y);
  }
  auto curve = std::make_shared<DrawElement>();
  curve->setGraphic(path);
  curve->setColor(Color::sRGB(0, 0, 1));
  return curve;
}

void curvePaint(benchmark::State& state, bool antialiased) {
  bench::startOffscreenApplication("bench_drawing");
  DrawContainer container;
  container.resize(targetWidth, targetHeight);
  container.setDataToViewTransformation(QTransform(targetWidth, 0, 0, targetHeight * 0.9, 0, 20));
  container.setDrawElements({traceOf(static_cast<std::size_t>(state.range(0)))});
  QImage image = target();
  for (auto _ : state) {
    paintInto(container, image, antialiased);
    benchmark::ClobberMemory();
  }
}

void BM_CurvePathAntialiased(benchmark::State& state) { curvePaint(state, true); }
void BM_CurvePathAliased(benchmark::State& state) { curvePaint(state, false); }
BENCHMARK(BM_CurvePathAntialiased)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvePathAliased)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A curve through count noisy points of a peak across the full width, in device pixels: a cubic
// piece from point to point whose control points follow the slope through the neighbours, as a
// graph draws a connected series. The noise makes each piece a few pixels wide and tens high.
QPainterPath jaggedCurve(int count) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(0.0, 0.05);
  std::vector<QPointF> points;
  for (int i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) / count;
    points.emplace_back(x * targetWidth, 60.0 + 340.0 * (std::exp(-std::pow((x - 0.5) * 15.0, 2)) + noise(random)));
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

// Three such curves stroked with a one pixel antialiased pen: by the painter itself (0) or as the
// drawing layer strokes a path (1).
void BM_JaggedCurveHairline(benchmark::State& state) {
  std::vector<QPainterPath> curves;
  for (int shift : {0, 300, 600}) curves.push_back(jaggedCurve(static_cast<int>(state.range(0))).translated(0.0, shift));
  const QPen pen(QColor(20, 90, 200), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  QImage image = target();
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, targetHeight));
    for (const QPainterPath& curve : curves) {
      if (state.range(1) == 0)
        painter.strokePath(curve, pen);
      else
        strokeDensePath(painter, curve, pen);
    }
    painter.end();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_JaggedCurveHairline)->Args({1'000, 0})->Args({1'000, 1})->Unit(benchmark::kMillisecond);

DrawContainer::Drawables textElements(std::size_t count) {
  DrawContainer::Drawables labels;
  labels.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto label = std::make_shared<DrawElement>();
    label->setGraphic(QStringLiteral("%1").arg(400.0 + static_cast<double>(i) * 0.1, 0, 'f', 2));
    label->setDataX(static_cast<double>(i % 100) / 100.0);
    label->setDataY(static_cast<double>(i / 100) / 100.0);
    label->setRelativeShift(QPointF(-0.5, 0));
    labels.push_back(std::move(label));
  }
  return labels;
}

void BM_TextElementsNewTransform(benchmark::State& state) {
  bench::startOffscreenApplication("bench_drawing");
  DrawContainer container;
  container.resize(targetWidth, targetHeight);
  container.setDrawElements(textElements(static_cast<std::size_t>(state.range(0))));
  // Texts are measured once; a zoom only moves them.
  container.setDataToViewTransformation(QTransform(targetWidth, 0, 0, targetHeight, 0, 0));
  double scale = targetWidth;
  for (auto _ : state) {
    scale += 1.0;
    container.setDataToViewTransformation(QTransform(scale, 0, 0, targetHeight, 0, 0));
  }
}
BENCHMARK(BM_TextElementsNewTransform)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_TextElementsPaint(benchmark::State& state) {
  bench::startOffscreenApplication("bench_drawing");
  DrawContainer container;
  container.resize(targetWidth, targetHeight);
  container.setDrawElements(textElements(static_cast<std::size_t>(state.range(0))));
  container.setDataToViewTransformation(QTransform(targetWidth, 0, 0, targetHeight, 0, 0));
  QImage image = target();
  // As after a pane's first paints: texts laid out at the first, kept as images from the second.
  paintInto(container, image, true);
  paintInto(container, image, true);
  for (auto _ : state) {
    paintInto(container, image, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextElementsPaint)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_MapImagePaint(benchmark::State& state) {
  bench::startOffscreenApplication("bench_drawing");
  QImage map(1920, 540, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < map.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(map.scanLine(y));
    for (int x = 0; x < map.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
  }
  DrawContainer container;
  container.resize(targetWidth, targetHeight);
  auto image = std::make_shared<DrawPrimitive>();
  image->setGraphic(map);
  image->setViewX(0);
  image->setViewY(270);
  container.setDrawElements({image});
  QImage out = target();
  for (auto _ : state) {
    paintInto(container, out, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MapImagePaint)->Unit(benchmark::kMillisecond);

void BM_SetDataPointsUnsorted(benchmark::State& state) {
  std::vector<XYPoint> points(static_cast<std::size_t>(state.range(0)));
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(0.0, 1.0e4);
  for (XYPoint& point : points) point = XYPoint{value(random), value(random)};
  for (auto _ : state) {
    auto shared = std::make_shared<const std::vector<XYPoint>>(points);
    DataGraphObject series;
    series.setDataPoints(std::move(shared));
    benchmark::DoNotOptimize(series.dataBounds());
  }
}
BENCHMARK(BM_SetDataPointsUnsorted)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
