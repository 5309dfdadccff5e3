// AntialiasedHairline - a one pixel antialiased line laid straight into a painter's image.
#include "tessivane/drawing/AntialiasedHairline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>

#include "tessivane/drawing/CoverageBlend.h"
#include "tessivane/drawing/HairlineSurface.h"

namespace tessivane {
namespace {

// How far, in device pixels, a flattened curve may stray from the curve.
constexpr double flatness = 0.2;
// A curve is halved this many times at most (into 1,024 lines), however large it is.
constexpr int deepestHalving = 10;
// Points further out than this are left to the engine, which clips them.
constexpr double farthestPixel = 1 << 28;

struct DevicePoint {
  double x;
  double y;
};

DevicePoint midpoint(DevicePoint a, DevicePoint b) { return DevicePoint{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

int floorToInt(double value) {
  const int truncated = static_cast<int>(value);
  return truncated - (static_cast<double>(truncated) > value ? 1 : 0);
}

int ceilToInt(double value) {
  const int truncated = static_cast<int>(value);
  return truncated + (static_cast<double>(truncated) < value ? 1 : 0);
}

// A cubic from p[0] to p[3] with control points p[1] and p[2].
using Cubic = std::array<DevicePoint, 4>;

// Whether the cubic strays from the line between its ends by flatness at most. Where its control
// points lie beside that line, between its ends, it strays from it by at most three quarters of
// their distance from it; otherwise by no more than their distance from the line's nearer end,
// for it stays within the hull of its control points.
bool isFlat(const Cubic& cubic) {
  const double chordX = cubic[3].x - cubic[0].x, chordY = cubic[3].y - cubic[0].y;
  const double chordSquared = chordX * chordX + chordY * chordY;
  double farthestBeside = 0.0;  // squared, times chordSquared
  double farthestBeyond = 0.0;  // squared
  bool beside = chordSquared > 0.0;
  for (int i = 1; i <= 2; ++i) {
    const double x = cubic[i].x - cubic[0].x, y = cubic[i].y - cubic[0].y;
    const double along = x * chordX + y * chordY;
    const double across = x * chordY - y * chordX;
    farthestBeside = std::max(farthestBeside, across * across);
    if (along <= 0.0) {
      beside = false;
      farthestBeyond = std::max(farthestBeyond, x * x + y * y);
    } else if (along >= chordSquared) {
      beside = false;
      const double endX = cubic[i].x - cubic[3].x, endY = cubic[i].y - cubic[3].y;
      farthestBeyond = std::max(farthestBeyond, endX * endX + endY * endY);
    } else {
      farthestBeyond = std::max(farthestBeyond, across * across / chordSquared);
    }
  }
  if (beside) return 0.5625 * farthestBeside <= flatness * flatness * chordSquared;
  return farthestBeyond <= flatness * flatness;
}

// The halves of the cubic at the middle of its parameter.
std::pair<Cubic, Cubic> halves(const Cubic& cubic) {
  const DevicePoint a = midpoint(cubic[0], cubic[1]), b = midpoint(cubic[1], cubic[2]), c = midpoint(cubic[2], cubic[3]);
  const DevicePoint ab = midpoint(a, b), bc = midpoint(b, c);
  const DevicePoint middle = midpoint(ab, bc);
  return {Cubic{cubic[0], a, ab, middle}, Cubic{middle, bc, c, cubic[3]}};
}

// A transform that only scales and moves, applied with the sums QTransform::map makes for one.
class DeviceMap {
public:
  explicit DeviceMap(const QTransform& toDevice)
      : m11_(toDevice.m11()), m22_(toDevice.m22()), dx_(toDevice.dx()), dy_(toDevice.dy()) {}
  DevicePoint operator()(const QPainterPath::Element& element) const {
    return DevicePoint{m11_ * element.x + dx_, m22_ * element.y + dy_};
  }

private:
  double m11_, m22_, dx_, dy_;
};

// The elements of a path mapped to device pixels: their kinds and points.
struct DeviceElements {
  std::vector<QPainterPath::ElementType> types;
  std::vector<DevicePoint> points;
};

// The path's elements in device pixels; none where a point maps outside the reach of an int or is
// not finite.
std::optional<DeviceElements> deviceElementsOf(const QPainterPath& path, const DeviceMap& toDevice) {
  DeviceElements elements;
  const int count = path.elementCount();
  elements.types.reserve(static_cast<std::size_t>(count));
  elements.points.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    const QPainterPath::Element& element = path.elementAt(index);
    const DevicePoint point = toDevice(element);
    if (!(std::abs(point.x) <= farthestPixel && std::abs(point.y) <= farthestPixel)) return std::nullopt;
    elements.types.push_back(element.type);
    elements.points.push_back(point);
  }
  return elements;
}

// One direction of a line's pixels: along its longer axis (its major one, rows for a steep line)
// and across it, with the steps between pixels and the clip's bounds along each.
struct LineAxes {
  std::ptrdiff_t majorStep;
  std::ptrdiff_t minorStep;
  int majorLow, majorHigh;
  int minorLow, minorHigh;
};

// Lines and curves laid into the surface's pixels, clipped to its clip.
class HairlineRaster {
public:
  explicit HairlineRaster(const HairlineSurface& surface)
      : blend_(surface.colour.toArgb32()),
        // The painter writes straight into these pixels too: taking them must not detach the image.
        pixels_(reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(surface.image->constBits()))),
        rows_{static_cast<std::ptrdiff_t>(surface.image->bytesPerLine() / 4), 1, surface.clip.top(), surface.clip.bottom(),
              surface.clip.left(), surface.clip.right()},
        columns_{1, rows_.majorStep, surface.clip.left(), surface.clip.right(), surface.clip.top(), surface.clip.bottom()} {}

  void line(DevicePoint from, DevicePoint to) {
    if (beyondOneSide(std::min(from.x, to.x), std::max(from.x, to.x), std::min(from.y, to.y), std::max(from.y, to.y)))
      return;
    if (std::abs(to.x - from.x) < std::abs(to.y - from.y))
      alongMajorAxis(from.y, from.x, to.y, to.x, rows_);
    else if (to.x != from.x)
      alongMajorAxis(from.x, from.y, to.x, to.y, columns_);
  }

  // The cubic as lines: halved until each half is flat.
  void curve(const Cubic& cubic) {
    const auto [minX, maxX] = std::minmax({cubic[0].x, cubic[1].x, cubic[2].x, cubic[3].x});
    const auto [minY, maxY] = std::minmax({cubic[0].y, cubic[1].y, cubic[2].y, cubic[3].y});
    if (!beyondOneSide(minX, maxX, minY, maxY)) flatten(cubic, 0);
  }

private:
  void flatten(const Cubic& cubic, int halvings) {
    if (halvings == deepestHalving || isFlat(cubic)) {
      line(cubic[0], cubic[3]);
      return;
    }
    const auto [first, second] = halves(cubic);
    flatten(first, halvings + 1);
    flatten(second, halvings + 1);
  }

  // Whether a box lies wholly beyond one edge of the clip, by more than a line's pixels reach.
  bool beyondOneSide(double minX, double maxX, double minY, double maxY) const {
    return maxX < columns_.majorLow - 2.0 || minX > columns_.majorHigh + 3.0 || maxY < rows_.majorLow - 2.0 ||
           minY > rows_.majorHigh + 3.0;
  }

  // The line from (major0, minor0) to (major1, minor1) in axes: each pixel row along its major
  // axis that it spans is shared between the two pixels across it nearest to where the line passes
  // the row's middle, in proportion to their nearness (their centres lie at half pixels), and scaled
  // by the part of the row it spans.
  void alongMajorAxis(double major0, double minor0, double major1, double minor1, const LineAxes& axes) {
    if (major0 > major1) {
      std::swap(major0, major1);
      std::swap(minor0, minor1);
    }
    const int first = floorToInt(major0), last = ceilToInt(major1) - 1;
    const int from = std::max(first, axes.majorLow), to = std::min(last, axes.majorHigh);
    if (from > to) return;
    const double slope = (minor1 - minor0) / (major1 - major0);
    const double start = minor0 + (from + 0.5 - major0) * slope - 0.5;
    const double end = start + (to - from) * slope;
    RowRun run{from, to, first, last, toFixed(start), toFixed(slope), 256, 256};
    // The rows at the ends are spanned in part (one row alone, from end to end).
    run.firstSpan = static_cast<int>((std::min(major1, first + 1.0) - major0) * 256.0 + 0.5);
    run.lastSpan = first == last ? run.firstSpan : static_cast<int>((major1 - last) * 256.0 + 0.5);
    if (floorToInt(std::min(start, end)) >= axes.minorLow && floorToInt(std::max(start, end)) + 1 <= axes.minorHigh)
      blendRun<false>(run, axes);
    else
      blendRun<true>(run, axes);
  }

  // The rows from and to of a line and where it crosses them across, in 32.32 fixed point.
  struct RowRun {
    int from, to;
    int first, last;  // the line's end rows, which it spans in part
    std::int64_t position, step;
    int firstSpan, lastSpan;  // in 1/256 of the row
  };

  static std::int64_t toFixed(double value) {
    constexpr double unit = 4294967296.0;
    return static_cast<std::int64_t>(value * unit);
  }

  template <bool acrossClipped>
  void blendRun(RowRun run, const LineAxes& axes) {
    for (int row = run.from; row <= run.to; ++row, run.position += run.step) {
      const int across = static_cast<int>(run.position >> 32);
      int far = static_cast<int>((run.position >> 24) & 255);
      int near = 255 - far;
      const int span = row == run.first ? run.firstSpan : row == run.last ? run.lastSpan : 256;
      near = near * span >> 8;
      far = far * span >> 8;
      const std::ptrdiff_t offset = row * axes.majorStep + across * axes.minorStep;
      if (!acrossClipped || (across >= axes.minorLow && across <= axes.minorHigh)) blendAt(offset, near);
      if (!acrossClipped || (across + 1 >= axes.minorLow && across + 1 <= axes.minorHigh)) blendAt(offset + axes.minorStep, far);
    }
  }

  void blendAt(std::ptrdiff_t offset, int coverage) { blend_.apply(pixels_[offset], static_cast<std::uint8_t>(coverage)); }

  CoverageBlend blend_;
  std::uint32_t* pixels_;
  LineAxes rows_;
  LineAxes columns_;
};

}  // namespace

bool strokeAntialiasedHairline(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  const std::optional<HairlineSurface> surface = hairlineSurfaceOf(painter, pen);
  if (!surface) return false;
  const std::optional<DeviceElements> elements = deviceElementsOf(path, DeviceMap(surface->toDevice));
  if (!elements) return false;
  HairlineRaster raster(*surface);
  const std::vector<DevicePoint>& points = elements->points;
  DevicePoint current{0.0, 0.0};
  for (std::size_t index = 0, count = points.size(); index < count; ++index) {
    switch (elements->types[index]) {
      case QPainterPath::MoveToElement: break;
      case QPainterPath::LineToElement: raster.line(current, points[index]); break;
      case QPainterPath::CurveToElement:
        if (index + 2 < count) {
          raster.curve(Cubic{current, points[index], points[index + 1], points[index + 2]});
          current = points[index + 2];
          index += 2;
        }
        continue;
      case QPainterPath::CurveToDataElement: break;
    }
    current = points[index];
  }
  return true;
}

}  // namespace tessivane
