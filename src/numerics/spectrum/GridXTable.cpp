// GridXTable - shared x values of the grid indexes of an m/z axis.
#include "numerics/spectrum/GridXTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <mutex>

#include "platform/core/ThreadHandles.h"

namespace tessivane {
namespace {

// The axes kept at once: a process works on a few runs (and their fragment axes) at a time.
constexpr std::size_t cachedAxes = 8;
// Indexes added on either side of a requested span, so that the next spectra of a run, which lie
// a little wider, find the table made.
constexpr std::uint64_t smallestMargin = 4096;
constexpr std::uint64_t largestIndex = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

struct AxisKey {
  XForIndexFunction function = nullptr;
  std::array<std::uint64_t, 3> coefficientBits{};

  bool operator==(const AxisKey&) const = default;
};

AxisKey keyOf(XForIndexFunction function, const XAxisCoefficients& c) {
  return {function,
          {std::bit_cast<std::uint64_t>(c.c0), std::bit_cast<std::uint64_t>(c.c1), std::bit_cast<std::uint64_t>(c.c2)}};
}

struct CachedTable {
  AxisKey key;
  // The table and each thread's handle on it (see ThreadHandles): the decodes of every worker copy
  // the table's pointer.
  std::shared_ptr<const ThreadHandles<GridXTable>> table;
  std::uint64_t lastUse = 0;
};

class GridXTableCache {
public:
  std::shared_ptr<const GridXTable> find(const AxisKey& key, std::uint64_t first, std::uint64_t last,
                                         std::uint64_t& wantedFirst, std::uint64_t& wantedLast) {
    std::lock_guard lock(mutex_);
    for (CachedTable& entry : entries_) {
      if (entry.table == nullptr || !(entry.key == key)) continue;
      entry.lastUse = ++uses_;
      const GridXTable& table = *entry.table->object();
      if (table.covers(first) && table.covers(last)) return entry.table->ofCallingThread();
      // Widen to what the table held and what is asked now.
      wantedFirst = std::min(wantedFirst, table.firstIndex());
      wantedLast = std::max(wantedLast, table.lastIndex());
      return nullptr;
    }
    return nullptr;
  }

  // The calling thread's handle on table, kept.
  std::shared_ptr<const GridXTable> keep(const AxisKey& key, std::shared_ptr<const GridXTable> table) {
    std::lock_guard lock(mutex_);
    CachedTable* slot = &entries_.front();
    for (CachedTable& entry : entries_) {
      if (entry.table != nullptr && entry.key == key) {
        slot = &entry;
        break;
      }
      if (entry.lastUse < slot->lastUse) slot = &entry;
    }
    *slot = CachedTable{key, std::make_shared<const ThreadHandles<GridXTable>>(std::move(table)), ++uses_};
    return slot->table->ofCallingThread();
  }

private:
  std::mutex mutex_;
  std::array<CachedTable, cachedAxes> entries_;
  std::uint64_t uses_ = 0;
};

GridXTableCache& cache() {
  static GridXTableCache shared;
  return shared;
}

// The table a thread used last (its handle): the decodes of one thread mostly ask the same axis
// and span, so they find it without the shared cache's lock. Held weakly: the shared cache alone
// decides which tables live.
struct LastTable {
  AxisKey key;
  std::weak_ptr<const GridXTable> table;
};

LastTable& lastTableOfThread() {
  static thread_local LastTable lastTable;
  return lastTable;
}

std::shared_ptr<const GridXTable> lastTableCovering(const AxisKey& key, std::uint64_t first, std::uint64_t last) {
  const LastTable& lastTable = lastTableOfThread();
  if (!(lastTable.key == key)) return nullptr;
  std::shared_ptr<const GridXTable> table = lastTable.table.lock();
  return table != nullptr && table->covers(first) && table->covers(last) ? table : nullptr;
}

}  // namespace

GridXTable::GridXTable(XForIndexFunction xForIndex, const XAxisCoefficients& coefficients, std::uint64_t first,
                       std::uint64_t last)
    : first_(first), xValues_(last - first + 1) {
  for (std::uint64_t index = first; index <= last; ++index)
    xValues_[index - first] = xForIndex(coefficients, static_cast<std::int64_t>(index));
}

std::shared_ptr<const GridXTable> GridXTable::tableCovering(XForIndexFunction xForIndex,
                                                            const XAxisCoefficients& coefficients,
                                                            std::uint64_t first, std::uint64_t last) {
  if (xForIndex == nullptr || first > last || last > largestIndex || last - first >= largestSpan) return nullptr;
  const AxisKey key = keyOf(xForIndex, coefficients);
  if (std::shared_ptr<const GridXTable> found = lastTableCovering(key, first, last)) return found;
  std::uint64_t wantedFirst = first;
  std::uint64_t wantedLast = last;
  if (std::shared_ptr<const GridXTable> found = cache().find(key, first, last, wantedFirst, wantedLast)) {
    lastTableOfThread() = LastTable{key, found};
    return found;
  }
  // One table is made at a time: the workers of a read that starts in a fresh process all ask at
  // once, and each would work out the same powers. Those that waited mostly find it made.
  static std::mutex making;
  std::lock_guard madeByOne(making);
  wantedFirst = first;
  wantedLast = last;
  if (std::shared_ptr<const GridXTable> found = cache().find(key, first, last, wantedFirst, wantedLast)) {
    lastTableOfThread() = LastTable{key, found};
    return found;
  }
  const std::uint64_t margin = std::max(smallestMargin, (wantedLast - wantedFirst) / 4);
  wantedFirst = wantedFirst > margin ? wantedFirst - margin : 0;
  wantedLast = largestIndex - wantedLast > margin ? wantedLast + margin : largestIndex;
  if (wantedLast - wantedFirst >= largestSpan) {
    // Too wide with the old span and the margins: the asked span alone.
    wantedFirst = first;
    wantedLast = last;
  }
  std::shared_ptr<const GridXTable> table =
      cache().keep(key, std::make_shared<const GridXTable>(xForIndex, coefficients, wantedFirst, wantedLast));
  lastTableOfThread() = LastTable{key, table};
  return table;
}

}  // namespace tessivane
