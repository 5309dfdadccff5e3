// PrecursorExclusionList - the permanent and dynamic exclusions of the simulated precursor
// selection, as grid index ranges.
#include "operations/precursors/PrecursorExclusionList.h"

#include <algorithm>

#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {

// Turns m/z extensions into inclusive grid index ranges and gathers them in a merged set.
// Permanent entries and addExtension both go through entryForExtension, so they are widened alike.
// excludedIndices builds a new set from whatever entries are left, so expire has to run before it,
// or outdated ranges still count as excluded.
PrecursorExclusionList::Entry PrecursorExclusionList::entryForExtension(const SpectrumModel& model, Interval extension,
                                                                        float exclusionTime) {
  const std::uint64_t first = model.indexForX(extension.location - rangeWidening);
  const std::uint64_t last = model.indexForX(extension.end() + rangeWidening);
  return Entry{std::min(first, last), std::max(first, last), exclusionTime};
}

void PrecursorExclusionList::addExtension(GridIndexSet& set, const SpectrumModel& model, Interval extension) {
  // The time is a placeholder: only the two indices go into set.
  const Entry entry = entryForExtension(model, extension, 0.0f);
  set.add(entry.firstIndex, entry.lastIndex);
}

void PrecursorExclusionList::addPermanentExclusion(const SpectrumModel& model, double mz) {
  if (std::optional<Interval> extension = model.peakExtensionWithMaximumAtX(mz, 0.2))
    entries_.push_back(entryForExtension(model, *extension, permanentExclusionTime));
}

void PrecursorExclusionList::expire(double t) {
  // The comparison is strict: an entry with time 30 survives t = 30 and goes at t = 30.5.
  std::erase_if(entries_, [t](const Entry& entry) { return t > static_cast<double>(entry.exclusionTime); });
}

GridIndexSet PrecursorExclusionList::excludedIndices() const {
  GridIndexSet set;
  for (const Entry& entry : entries_) set.add(entry.firstIndex, entry.lastIndex);
  return set;
}

}  // namespace tessivane
