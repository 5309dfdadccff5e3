#include "tessivane/drawing/rules/NonOverlappingLabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tessivane::NonOverlappingLabelPlacement {
namespace {

bool doesNotFit(const Rect& label, const Rect& bounds) {
  return bounds.x > bounds.maxX() - label.width || bounds.y > bounds.maxY() - label.height;
}

Rect shrunkAndIntegral(const Rect& grown) { return integralRect(insetRect(grown, margin, margin)); }

// Moves grown into bounds; a later edge wins over an earlier one.
Rect movedInside(Rect grown, const Rect& bounds) {
  if (rectContainsRect(bounds, grown)) return grown;
  if (grown.y < bounds.y) grown.y = bounds.y;
  if (grown.maxY() > bounds.maxY()) grown.y = bounds.maxY() - grown.height;
  if (grown.x < bounds.x) grown.x = bounds.x;
  if (grown.maxX() > bounds.maxX()) grown.x = bounds.maxX() - grown.width;
  return grown;
}

// What one search for a place reuses from round to round: the labels beside the candidate (sorted
// by y, with the stretch of occupied they came from), the places tried, and how far back along x
// a label that reaches the candidate can start.
struct Search {
  std::span<const Rect> occupied;
  double widest = 0.0;
  std::vector<Rect> run;
  std::size_t runFirst = 0;
  std::size_t runEnd = 0;
  bool runSorted = false;
  std::vector<Rect> buffer;
  std::vector<Rect> tried;
};

void sortByY(std::vector<Rect>& run, std::vector<Rect>& buffer);

// The first of occupied that can reach x: none starting a label's widest width (and a pixel)
// further left does.
std::size_t firstReaching(double x, const Search& search) {
  if (!std::isfinite(search.widest) || !std::isfinite(x)) return 0;
  const double reach = x - search.widest - 1.0;
  return static_cast<std::size_t>(std::partition_point(search.occupied.begin(), search.occupied.end(),
                                                       [reach](const Rect& rect) { return rect.x < reach; }) -
                                  search.occupied.begin());
}

// Sets search.run to the occupied rectangles that overlap grown along x, sorted by y: from the
// first that reaches grown's left edge on, while they start left of its right edge. The rounds of
// one search mostly move a candidate along y only, and then find the same stretch sorted already.
void horizontalRun(const Rect& grown, Search& search) {
  const std::span<const Rect> occupied = search.occupied;
  std::size_t first = firstReaching(grown.x, search);
  while (first < occupied.size() && grown.x > occupied[first].maxX()) ++first;
  std::size_t end = first;
  while (end < occupied.size() && grown.maxX() > occupied[end].x) ++end;
  if (search.runSorted && first == search.runFirst && end == search.runEnd) return;
  search.run.assign(occupied.begin() + static_cast<std::ptrdiff_t>(first), occupied.begin() + static_cast<std::ptrdiff_t>(end));
  sortByY(search.run, search.buffer);
  search.runFirst = first;
  search.runEnd = end;
  search.runSorted = true;
}

// Sorts run by ascending y, keeping the order of equal ones: blocks by insertion, then merged pass
// by pass through buffer.
void sortByY(std::vector<Rect>& run, std::vector<Rect>& buffer) {
  const auto byY = [](const Rect& a, const Rect& b) { return a.y < b.y; };
  constexpr std::size_t block = 16;
  const std::size_t size = run.size();
  for (std::size_t start = 0; start < size; start += block) {
    const std::size_t end = std::min(start + block, size);
    for (std::size_t i = start + 1; i < end; ++i) {
      const Rect moving = run[i];
      std::size_t j = i;
      for (; j > start && byY(moving, run[j - 1]); --j) run[j] = run[j - 1];
      run[j] = moving;
    }
  }
  if (size <= block) return;
  buffer.resize(size);
  for (std::size_t width = block; width < size; width *= 2) {
    for (std::size_t start = 0; start < size; start += 2 * width) {
      const auto from = run.begin() + static_cast<std::ptrdiff_t>(start);
      const auto middle = run.begin() + static_cast<std::ptrdiff_t>(std::min(start + width, size));
      const auto end = run.begin() + static_cast<std::ptrdiff_t>(std::min(start + 2 * width, size));
      std::merge(from, middle, middle, end, buffer.begin() + static_cast<std::ptrdiff_t>(start), byY);
    }
    run.swap(buffer);
  }
}

// Of run (ascending y), those that overlap grown along y.
std::span<const Rect> verticalRun(const Rect& grown, std::span<const Rect> run) {
  std::size_t first = 0;
  while (first < run.size() && grown.y > run[first].maxY()) ++first;
  std::size_t last = first;
  while (last < run.size() && grown.maxY() > run[last].y) ++last;
  return run.subspan(first, last - first);
}

std::optional<Rect> searchUpward(const Rect& grown, std::span<const Rect> conflicts, const Rect& bounds) {
  const double h = grown.height;
  const std::size_t m = conflicts.size();
  std::size_t k = 0;
  while (k + 1 < m && conflicts[k + 1].y - conflicts[k].maxY() < h) ++k;
  const Rect place{grown.x, conflicts[k].maxY(), grown.width, h};
  if (k + 1 < m) return place;
  if (bounds.maxY() - conflicts[k].maxY() > h) return place;
  return std::nullopt;
}

std::optional<Rect> searchDownward(const Rect& grown, std::span<const Rect> conflicts, const Rect& bounds) {
  const double h = grown.height;
  for (std::size_t k = conflicts.size() - 1; k >= 1; --k)
    if (conflicts[k].y - conflicts[k - 1].maxY() >= h) return Rect{grown.x, conflicts[k].y - h, grown.width, h};
  if (conflicts[0].y - bounds.y > h) return Rect{grown.x, conflicts[0].y - h, grown.width, h};
  return std::nullopt;
}

Rect placeCandidate(const Rect& candidate, const Rect& label, const Rect& bounds, Search& search) {
  if (doesNotFit(label, bounds)) return zeroRect;
  const Rect grown = movedInside(insetRect(candidate, -margin, -margin), bounds);
  horizontalRun(grown, search);
  if (search.run.empty()) return shrunkAndIntegral(grown);
  const std::span<const Rect> conflicts = verticalRun(grown, search.run);
  if (conflicts.empty()) return shrunkAndIntegral(grown);
  // A horizontal distance set against a vertical room decides which way is tried first.
  const bool upwardFirst = grown.x - bounds.x > bounds.maxY() - grown.maxY();
  std::optional<Rect> place = upwardFirst ? searchUpward(grown, conflicts, bounds) : searchDownward(grown, conflicts, bounds);
  if (!place) place = upwardFirst ? searchDownward(grown, conflicts, bounds) : searchUpward(grown, conflicts, bounds);
  return place ? shrunkAndIntegral(*place) : zeroRect;
}

// Only rectangles starting left of place's right edge, and not too far left to reach it, can
// overlap it (occupied ascends in x).
bool overlapsAny(const Rect& place, const Search& search) {
  const std::span<const Rect> occupied = search.occupied;
  const double right = place.maxX();
  const auto begin = occupied.begin() + static_cast<std::ptrdiff_t>(firstReaching(place.x, search));
  const auto end = std::isfinite(right) && std::isfinite(search.widest)
                       ? std::partition_point(begin, occupied.end(), [right](const Rect& rect) { return rect.x < right; })
                       : occupied.end();
  // Most of them lie above or below it: that is looked at first.
  const double top = place.maxY();
  return std::any_of(begin, end, [&place, top](const Rect& other) {
    return other.y < top && place.y < other.maxY() && rectsIntersect(place, other);
  });
}

// The searches only see the labels beside the grown candidate: a label placed out of that band may
// land on one outside it. Such a place is taken as the next candidate, which then sees that label
// too. A place still taken once the rounds come back to a place tried before, or after a few
// rounds (a graph with thousands of series must not search for long), counts as none, so that a
// label is left out rather than drawn over another.
constexpr std::size_t mostRounds = 16;

Rect placeFree(Rect candidate, const Rect& label, const Rect& bounds, Search& search) {
  search.tried.clear();
  for (std::size_t round = 0; round < mostRounds; ++round) {
    const Rect place = placeCandidate(candidate, label, bounds, search);
    if (isZeroRect(place) || !overlapsAny(place, search)) return place;
    if (std::find(search.tried.begin(), search.tried.end(), place) != search.tried.end()) return zeroRect;
    search.tried.push_back(place);
    candidate = place;
  }
  return zeroRect;
}

}  // namespace

Rect findNonOverlappingRect(const Rect& label, const Rect& bounds, std::span<const Rect> occupied) {
  if (doesNotFit(label, bounds)) return zeroRect;
  // The buffers live on between calls: a graph places its labels one after the other.
  thread_local Search search;
  search.occupied = occupied;
  search.runSorted = false;
  // A rectangle with a side that is no finite number leaves the walk to start at the first.
  search.widest = 0.0;
  for (const Rect& rect : occupied) {
    if (!std::isfinite(rect.x) || !std::isfinite(rect.width)) {
      search.widest = std::numeric_limits<double>::quiet_NaN();
      break;
    }
    search.widest = std::max(search.widest, rect.width);
  }
  Rect candidate = label;
  if (const Rect placed = placeFree(candidate, label, bounds, search); !isZeroRect(placed)) return placed;
  const double roomLeft = label.x - bounds.x;
  const double roomRight = bounds.maxX() - label.maxX();
  const double step = std::round(label.width * 0.5) * (roomRight < roomLeft ? -1.0 : 1.0);
  candidate.x += step;
  if (const Rect placed = placeFree(candidate, label, bounds, search); !isZeroRect(placed)) return placed;
  candidate.x += step;
  return placeFree(candidate, label, bounds, search);
}

void insertOccupied(std::vector<Rect>& occupied, const Rect& placed) {
  const auto at = std::upper_bound(occupied.begin(), occupied.end(), placed, [](const Rect& a, const Rect& b) { return a.x < b.x; });
  occupied.insert(at, placed);
}

}  // namespace tessivane::NonOverlappingLabelPlacement
