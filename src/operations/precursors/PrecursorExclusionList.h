// PrecursorExclusionList - the m/z ranges that the simulated acquisition does not select from:
// permanent ones for the whole run and dynamic ones, each up to a time, for precursors already
// fragmented. Ranges are kept as grid index ranges of the run's spectrum model, so that testing a
// candidate is one index lookup.
//
// One list belongs to one simulation (one thread).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundations/Interval.h"
#include "operations/precursors/GridIndexSet.h"

namespace tessivane {

class SpectrumModel;

class PrecursorExclusionList {
public:
  // The exclusion time of the permanent entries: the largest finite single-precision value.
  static constexpr float permanentExclusionTime = 3.4028235e38f;
  // How far beyond a peak's (or pattern's) extension an exclusion reaches, in m/z.
  static constexpr double rangeWidening = 0.5;

  struct Entry {
    std::uint64_t firstIndex = 0;
    std::uint64_t lastIndex = 0;
    float exclusionTime = 0.0f;  // holds while the spectrum time is not above it
  };

  // The grid indices from the m/z extension's start - 0.5 to its end + 0.5, both included.
  static Entry entryForExtension(const SpectrumModel& model, Interval extension, float exclusionTime);
  // Adds the indices of extension (widened by 0.5 on each side) to set.
  static void addExtension(GridIndexSet& set, const SpectrumModel& model, Interval extension);

  // The value's peak extension at threshold 0.2, for the whole run; nothing when the model gives
  // no extension there.
  void addPermanentExclusion(const SpectrumModel& model, double mz);
  void add(Entry entry) { entries_.push_back(entry); }
  // Drops the entries whose exclusion time lies before t.
  void expire(double t);
  // The union of every entry's indices.
  GridIndexSet excludedIndices() const;

  const std::vector<Entry>& entries() const { return entries_; }

private:
  std::vector<Entry> entries_;
};

}  // namespace tessivane
