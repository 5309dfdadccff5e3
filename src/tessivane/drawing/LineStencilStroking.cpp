// LineStencilStroking - stroking a path of many short lines by learnt coverage.
#include "tessivane/drawing/LineStencilStroking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>

#include "tessivane/drawing/ConcurrentWork.h"
#include "tessivane/drawing/CoverageBlend.h"
#include "tessivane/drawing/HairlineSurface.h"

namespace tessivane {
namespace {

// Lines reaching further than this along either axis, in 1/64 pixels, are left to the engine:
// learning one is worth it only where many lines share their shape.
constexpr int longestLine = 16 * 64;

// The learning image, and where a line learnt in it starts (clear of its edges for the longest
// line and the pixels beside it).
constexpr int scratchSide = 64;
constexpr int scratchOrigin = 24;
// Pixels looked at beyond a line's end pixels when reading what the engine drew.
constexpr int readMargin = 3;

// Above this many learnt pixels the cache starts anew.
constexpr std::size_t mostPixels = std::size_t{1} << 21;

struct StencilPixel {
  std::int8_t dx;
  std::int8_t dy;
  std::uint8_t coverage;
};

// A learnt line: its pixels (offsets from the pixel its start lies in) and the bounds of those
// offsets.
struct Stencil {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::int8_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The 1/64 pixel the engine takes a device coordinate to lie in.
int toSixtyFourths(double coordinate) { return static_cast<int>(coordinate * 64.0); }

class StencilCache {
public:
  // The key of the line from (x1, y1) to (x2, y2), in 1/64 device pixels: its start within its
  // pixel and its extent (at most a little over the longest line either way). Never zero.
  static std::uint64_t keyOf(int x1, int y1, int x2, int y2) {
    return 1u + static_cast<std::uint64_t>(x1 & 63) + (static_cast<std::uint64_t>(y1 & 63) << 6) +
           (static_cast<std::uint64_t>(x2 - x1 + 4096) << 12) + (static_cast<std::uint64_t>(y2 - y1 + 4096) << 26);
  }

  // Makes room for a line more; done before a batch of lines is looked up. Two thirds of the
  // slots may be taken: the table of a dense series' crosses then still fits the nearer caches.
  void reserveFor(std::size_t lines) {
    while (3 * (stencils_ + lines) > 2 * slots_.size()) grow();
  }

  // Fetches the key's slot into the caches ahead of its use.
  void prefetch(std::uint64_t key) const { __builtin_prefetch(&slots_[slotOf(key)]); }

  // The coverage of the line from (x1, y1) to (x2, y2), in 1/64 device pixels.
  Stencil stencilOf(int x1, int y1, int x2, int y2) {
    const std::uint64_t key = keyOf(x1, y1, x2, y2);
    std::size_t slot = slotOf(key);
    for (; !slots_[slot].isFree(); slot = (slot + 1) & (slots_.size() - 1))
      if (slots_[slot].key() == key) return slots_[slot].stencil();
    const Stencil stencil = learn(x1 & 63, y1 & 63, x2 - x1, y2 - y1);
    slots_[slot] = Slot(key, stencil);
    ++stencils_;
    return stencil;
  }

  const StencilPixel* pixelsOf(const Stencil& stencil) const { return pool_.data() + stencil.first; }

  // The stencil's pixels as offsets from the pixel its start lies in, in rows of stride pixels,
  // with their coverages beside them; valid after useStride(stride).
  const std::int32_t* offsetsOf(const Stencil& stencil) const { return offsets_.data() + stencil.first; }
  const std::uint8_t* coveragesOf(const Stencil& stencil) const { return coverages_.data() + stencil.first; }

  // Works the offsets out anew for rows of stride pixels where they were for other rows.
  void useStride(std::ptrdiff_t stride) {
    if (stride == stride_) return;
    stride_ = stride;
    offsets_.resize(pool_.size());
    for (std::size_t i = 0; i < pool_.size(); ++i) offsets_[i] = offsetOf(pool_[i]);
  }

  // Ends the painter on the learning image; lines learnt later begin a new one.
  void endLearning() { painter_.reset(); }

  // Starts anew once the cache holds too much; only between strokes, while no stencil is in use.
  void trim() {
    if (pool_.size() <= mostPixels) return;
    slots_.clear();
    stencils_ = 0;
    pool_.clear();
    offsets_.clear();
    coverages_.clear();
  }

private:
  // A key and its stencil in 16 bytes, four to a cache line: the key in the low bits of a word
  // (keyOf needs 39), the stencil's pixel count (a few hundred at most) above it.
  class Slot {
  public:
    Slot() = default;
    Slot(std::uint64_t key, const Stencil& stencil)
        : keyAndCount_(key | (static_cast<std::uint64_t>(stencil.count) << keyBits)), first_(stencil.first),
          minX_(stencil.minX), minY_(stencil.minY), maxX_(stencil.maxX), maxY_(stencil.maxY) {}
    bool isFree() const { return keyAndCount_ == 0; }
    std::uint64_t key() const { return keyAndCount_ & ((std::uint64_t{1} << keyBits) - 1); }
    Stencil stencil() const {
      return Stencil{first_, static_cast<std::uint32_t>(keyAndCount_ >> keyBits), minX_, minY_, maxX_, maxY_};
    }

  private:
    static constexpr int keyBits = 40;
    std::uint64_t keyAndCount_ = 0;  // none
    std::uint32_t first_ = 0;
    std::int8_t minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  };
  static_assert(sizeof(Slot) == 16);

  std::size_t slotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(old.size() * 2, 1u << 14), Slot{});
    for (const Slot& entry : old) {
      if (entry.isFree()) continue;
      std::size_t slot = slotOf(entry.key());
      while (!slots_[slot].isFree()) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = entry;
    }
  }

  Stencil learn(int startX, int startY, int extentX, int extentY) {
    if (painter_ == nullptr) {
      if (scratch_.isNull()) {
        scratch_ = QImage(scratchSide, scratchSide, QImage::Format_ARGB32_Premultiplied);
        scratch_.fill(Qt::transparent);
      }
      painter_ = std::make_unique<QPainter>(&scratch_);
      painter_->setRenderHint(QPainter::Antialiasing, true);
    }
    // Opaque white on transparent pixels leaves each pixel's coverage as its alpha.
    const QPen white(QColor(255, 255, 255), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const double x = scratchOrigin + startX / 64.0;
    const double y = scratchOrigin + startY / 64.0;
    QPainterPath line(QPointF(x, y));
    line.lineTo(x + extentX / 64.0, y + extentY / 64.0);
    painter_->strokePath(line, white);

    const int endX = (scratchOrigin * 64 + startX + extentX) >> 6;
    const int endY = (scratchOrigin * 64 + startY + extentY) >> 6;
    const int left = std::max(std::min(scratchOrigin, endX) - readMargin, 0);
    const int right = std::min(std::max(scratchOrigin, endX) + readMargin, scratchSide - 1);
    const int top = std::max(std::min(scratchOrigin, endY) - readMargin, 0);
    const int bottom = std::min(std::max(scratchOrigin, endY) + readMargin, scratchSide - 1);
    Stencil stencil{static_cast<std::uint32_t>(pool_.size()), 0, 0, 0, 0, 0};
    bool any = false;
    // The painter writes straight into the image's pixels, and so are they read and cleared.
    auto* pixels = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(scratch_.constBits()));
    const auto stride = static_cast<std::ptrdiff_t>(scratch_.bytesPerLine() / 4);
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        std::uint32_t& pixel = pixels[row * stride + column];
        if (pixel == 0) continue;
        const int dx = column - scratchOrigin;
        const int dy = row - scratchOrigin;
        pool_.push_back(StencilPixel{static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dy),
                                     static_cast<std::uint8_t>(pixel >> 24)});
        offsets_.push_back(offsetOf(pool_.back()));
        coverages_.push_back(pool_.back().coverage);
        const auto offsetX = static_cast<std::int8_t>(dx), offsetY = static_cast<std::int8_t>(dy);
        stencil.minX = any ? std::min(stencil.minX, offsetX) : offsetX;
        stencil.minY = any ? std::min(stencil.minY, offsetY) : offsetY;
        stencil.maxX = any ? std::max(stencil.maxX, offsetX) : offsetX;
        stencil.maxY = any ? std::max(stencil.maxY, offsetY) : offsetY;
        any = true;
        pixel = 0;
      }
    }
    stencil.count = static_cast<std::uint32_t>(pool_.size()) - stencil.first;
    return stencil;
  }

  std::int32_t offsetOf(const StencilPixel& pixel) const {
    return static_cast<std::int32_t>(pixel.dy * stride_ + pixel.dx);
  }

  std::vector<Slot> slots_;
  std::size_t stencils_ = 0;
  std::vector<StencilPixel> pool_;
  // The pool's pixels as offsets in rows of stride_ pixels, and their coverages.
  std::vector<std::int32_t> offsets_;
  std::vector<std::uint8_t> coverages_;
  std::ptrdiff_t stride_ = 0;
  QImage scratch_;
  std::unique_ptr<QPainter> painter_;
};

bool isLinesOnly(std::span<const QPainterPath::Element> elements) {
  return std::ranges::all_of(elements, [](const QPainterPath::Element& element) {
    return element.type == QPainterPath::MoveToElement || element.type == QPainterPath::LineToElement;
  });
}

// Whether a placement of symbols only scales and moves, by finite factors.
bool isPlacement(const QTransform& placement) {
  if (placement.type() > QTransform::TxScale) return false;
  for (double coefficient : {placement.m11(), placement.m22(), placement.dx(), placement.dy()})
    if (!std::isfinite(coefficient)) return false;
  return true;
}

// The stencils learnt on this thread, shared by every stroke.
StencilCache& stencilCache() {
  thread_local StencilCache cache;
  return cache;
}

// A learnt stencil laid at a place: the pixel the line's start lies in.
struct PlacedStencil {
  Stencil stencil;
  int column = 0;
  int row = 0;
};

// Lays the placed stencils, in their order, over those of their pixels that lie in area.
void applyWithin(std::span<const PlacedStencil> placed, const StencilCache& cache, const CoverageBlend& blend,
                 std::uint32_t* pixels, std::ptrdiff_t stride, const QRect& area) {
  for (const PlacedStencil& place : placed) {
    const Stencil& stencil = place.stencil;
    const int column = place.column, row = place.row;
    if (column + stencil.maxX < area.left() || column + stencil.minX > area.right() || row + stencil.maxY < area.top() ||
        row + stencil.minY > area.bottom())
      continue;
    if (column + stencil.minX >= area.left() && column + stencil.maxX <= area.right() && row + stencil.minY >= area.top() &&
        row + stencil.maxY <= area.bottom()) {
      blend.applyStencil(pixels + row * stride + column, cache.offsetsOf(stencil), cache.coveragesOf(stencil), stencil.count);
      continue;
    }
    const StencilPixel* covered = cache.pixelsOf(stencil);
    for (std::uint32_t j = 0; j < stencil.count; ++j) {
      const int x = column + covered[j].dx, y = row + covered[j].dy;
      if (area.contains(x, y)) blend.apply(pixels[y * stride + x], covered[j].coverage);
    }
  }
}

// Above this many stencil pixels waiting, they are laid in bands of columns on several threads at
// once: each band takes every stencil in order, and no pixel lies in two bands, so that every
// pixel sees the same blends in the same order as when they are laid one after another.
constexpr std::size_t leastPixelsInBands = std::size_t{1} << 18;

// Lays the placed stencils over the pixels within clip: in bands of columns on several threads
// where there are enough pixels.
void applyPlaced(std::span<const PlacedStencil> placed, std::size_t pixelCount, const StencilCache& cache,
                 const CoverageBlend& blend, std::uint32_t* pixels, std::ptrdiff_t stride, const QRect& clip) {
  const std::size_t bands =
      pixelCount >= leastPixelsInBands ? std::min<std::size_t>(concurrentHelperCount() + 1, static_cast<std::size_t>(clip.width() / 64)) : 1;
  if (bands <= 1) {
    applyWithin(placed, cache, blend, pixels, stride, clip);
    return;
  }
  const auto edge = [&clip, bands](std::size_t index) {
    return clip.left() + static_cast<int>(static_cast<std::size_t>(clip.width()) * index / bands);
  };
  runConcurrently(bands, [&](std::size_t index) {
    applyWithin(placed, cache, blend, pixels, stride, QRect(QPoint(edge(index), clip.top()), QPoint(edge(index + 1) - 1, clip.bottom())));
  });
}

// Strokes the lines forEachLine hands out, in their order, onto the surface: forEachLine(add)
// calls add(from, to) for each line, its ends in the painter's coordinates.
template <typename ForEachLine>
void strokeLinesOnSurface(QPainter& painter, const QPen& pen, const HairlineSurface& surface, ForEachLine&& forEachLine) {
  QImage* image = surface.image;
  const QRect& clip = surface.clip;
  const QTransform& toDevice = surface.toDevice;
  const QRect deviceRect(0, 0, image->width(), image->height());
  StencilCache& cache = stencilCache();
  cache.trim();
  const auto stride = static_cast<std::ptrdiff_t>(image->bytesPerLine() / 4);
  cache.useStride(stride);
  const CoverageBlend blend(surface.colour.toArgb32());
  // The painter writes straight into these pixels too: taking them must not detach the image.
  auto* pixels = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(image->constBits()));
  const double m11 = toDevice.m11(), m22 = toDevice.m22(), dx = toDevice.dx(), dy = toDevice.dy();
  const double width = deviceRect.width(), height = deviceRect.height();
  const auto inside = [width, height](double x, double y) { return x >= 0.0 && x <= width && y >= 0.0 && y <= height; };
  // Lines the stencils do not take (too long, or reaching beyond the image, where the engine cuts
  // them) are gathered and handed to the engine, in their turn.
  QPainterPath others;
  // Stencils wait to be laid until the engine must draw or enough are gathered.
  constexpr std::size_t mostPlaced = std::size_t{1} << 16;
  std::vector<PlacedStencil> placed;
  std::size_t placedPixels = 0;
  const auto applyWaiting = [&] {
    applyPlaced(placed, placedPixels, cache, blend, pixels, stride, clip);
    placed.clear();
    placedPixels = 0;
  };
  const auto drawOthers = [&] {
    if (others.isEmpty()) return;
    applyWaiting();
    painter.strokePath(others, pen);
    others.clear();
  };

  // The lines go in batches: the cache lines of a batch's stencils are asked for first, so that
  // their fetching overlaps.
  struct Line {
    QPointF from, to;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool byStencil = false;
    Stencil stencil;
  };
  constexpr std::size_t batchSize = 32;
  std::array<Line, batchSize> batch;
  std::size_t batched = 0;
  const auto drawBatch = [&] {
    cache.reserveFor(batched);
    for (std::size_t i = 0; i < batched; ++i)
      if (batch[i].byStencil) cache.prefetch(StencilCache::keyOf(batch[i].x1, batch[i].y1, batch[i].x2, batch[i].y2));
    for (std::size_t i = 0; i < batched; ++i) {
      Line& line = batch[i];
      if (!line.byStencil) continue;
      line.stencil = cache.stencilOf(line.x1, line.y1, line.x2, line.y2);
    }
    for (std::size_t i = 0; i < batched; ++i) {
      const Line& line = batch[i];
      if (!line.byStencil) {
        others.moveTo(line.from);
        const int before = others.elementCount();
        others.lineTo(line.to);
        // lineTo drops an end it takes for the start, which the engine would still draw from a
        // few 1/64 pixels apart: such an end is set in place.
        if (others.elementCount() == before && (line.to.x() != line.from.x() || line.to.y() != line.from.y())) {
          others.lineTo(line.from + QPointF(1.0, 1.0));
          others.setElementPositionAt(before, line.to.x(), line.to.y());
        }
        continue;
      }
      drawOthers();
      if (placed.size() == mostPlaced) applyWaiting();
      placed.push_back(PlacedStencil{line.stencil, line.x1 >> 6, line.y1 >> 6});
      placedPixels += line.stencil.count;
    }
    batched = 0;
  };

  forEachLine([&](const QPointF& from, const QPointF& to) {
    Line& line = batch[batched++];
    line.from = from;
    line.to = to;
    // Both factors are one in size: these sums are exactly those of the engine's transform.
    const double x1 = m11 * from.x() + dx, y1 = m22 * from.y() + dy;
    const double x2 = m11 * to.x() + dx, y2 = m22 * to.y() + dy;
    line.byStencil = inside(x1, y1) && inside(x2, y2) && std::abs(x2 - x1) * 64.0 <= longestLine &&
                     std::abs(y2 - y1) * 64.0 <= longestLine;
    if (line.byStencil) {
      line.x1 = toSixtyFourths(x1);
      line.y1 = toSixtyFourths(y1);
      line.x2 = toSixtyFourths(x2);
      line.y2 = toSixtyFourths(y2);
    }
    if (batched == batchSize) drawBatch();
  });
  drawBatch();
  applyWaiting();
  drawOthers();
  cache.endLearning();
}

}  // namespace

void readPathElements(const QPainterPath& path, std::vector<QPainterPath::Element>& elements) {
  const int count = path.elementCount();
  elements.resize(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) elements[static_cast<std::size_t>(index)] = path.elementAt(index);
}

bool strokeShortLinesByStencil(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  std::vector<QPainterPath::Element> elements;
  readPathElements(path, elements);
  return strokeShortLinesByStencil(painter, elements, pen);
}

bool strokeShortLinesByStencil(QPainter& painter, std::span<const QPainterPath::Element> elements, const QPen& pen) {
  const std::optional<HairlineSurface> surface = hairlineSurfaceOf(painter, pen);
  if (!surface || elements.size() < 2 || !isLinesOnly(elements)) return false;
  strokeLinesOnSurface(painter, pen, *surface, [elements](auto&& add) {
    for (std::size_t index = 1; index < elements.size(); ++index) {
      const QPainterPath::Element& element = elements[index];
      const QPainterPath::Element& from = elements[index - 1];
      if (element.type == QPainterPath::LineToElement) add(QPointF(from.x, from.y), QPointF(element.x, element.y));
    }
  });
  return true;
}

bool strokeRepeatedLinesByStencil(QPainter& painter, const RepeatedLines& repeated, const QPen& pen) {
  const std::optional<HairlineSurface> surface = hairlineSurfaceOf(painter, pen);
  if (!surface || !isPlacement(repeated.placement)) return false;
  const double m11 = repeated.placement.m11(), m22 = repeated.placement.m22();
  const double dx = repeated.placement.dx(), dy = repeated.placement.dy();
  strokeLinesOnSurface(painter, pen, *surface, [&](auto&& add) {
    for (const QPointF& at : repeated.at)
      for (const QLineF& line : repeated.lines)
        add(QPointF(m11 * (line.x1() + at.x()) + dx, m22 * (line.y1() + at.y()) + dy),
            QPointF(m11 * (line.x2() + at.x()) + dx, m22 * (line.y2() + at.y()) + dy));
  });
  return true;
}

}  // namespace tessivane
