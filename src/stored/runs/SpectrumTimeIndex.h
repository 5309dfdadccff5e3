// SpectrumTimeIndex - the object IDs and start times of a series of spectra in time order, and the
// lookup of the spectrum at a time point that starts from the position of the previous lookup.
//
// A value: built once (from a dictionary fetch of IDs and start times, no spectra loaded) and then
// only read; its holders drop it when the spectra change. The lookup hint belongs to the caller,
// which keeps one per index and thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreDerivedValue.h"

namespace tessivane {

class ManagedObjectContext;
class Spectrum;
struct ObjectIDChanges;

struct SpectrumTimeIndex {
  std::vector<ManagedObjectID> spectrumIDs;
  std::vector<double> timeIndex;  // the start time (minutes) of the spectrum at the same position

  std::size_t size() const { return timeIndex.size(); }
  bool empty() const { return timeIndex.empty(); }

  // The index of the entity's objects that match predicate, by ascending "startX2" (ties in store
  // order), read from the store of storeIdentifier only; a spectrum without start time counts as 0.
  [[nodiscard]] static Expected<SpectrumTimeIndex> fetch(ManagedObjectContext& context, std::string_view entityName,
                                                         Predicate predicate, const Uuid& storeIdentifier);

  // The index of spectra already in that order (as fetch sorts them), without reading the store.
  static SpectrumTimeIndex ofSpectra(std::span<const Spectrum* const> spectra);

  // The same index, shared with the other contexts of the store under key while it holds (see
  // ManagedObjectContext::storeDerivedValue); key names the entity and the predicate's objects.
  // reads: rowsOnly when the predicate reads the spectra's own columns alone (a to-one's, not a
  // to-many's members), so that the index outlives saves that change no spectrum row.
  [[nodiscard]] static Expected<std::shared_ptr<const SpectrumTimeIndex>> fetchShared(
      ManagedObjectContext& context, std::string_view entityName, Predicate predicate, const Uuid& storeIdentifier,
      const std::string& key, DerivedValueReads reads);

  // The position of the first spectrum that starts at or after t; of several that start exactly at
  // t the last one; the last position for t at or after the last start. The guessed search window
  // starts from hint (the previous answer), which is set to the answer (left alone when t is at or
  // after the last start). Requires: !empty().
  std::size_t positionAtTimePoint(double t, std::int64_t& hint) const;

  // The last position at or after from whose start is at or before t (from itself when none is).
  std::size_t lastPositionStartingAtOrBefore(double t, std::size_t from = 0) const;

  // The positions [first, end) of a time window from earlier to later: the spectrum running at
  // earlier and those that start after it, before later. Requires: !empty().
  std::pair<std::size_t, std::size_t> windowPositions(double earlier, double later) const;

  // The smallest positive difference between successive start times; nullopt when there is none.
  std::optional<double> smallestPositiveStep() const;
};

// Whether merged changes name an object of the spectra's entity tree, so that an index of spectra
// kept in memory may no longer hold.
bool namesSpectra(const ObjectIDChanges& changes);

}  // namespace tessivane
