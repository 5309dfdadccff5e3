// SpectrumTimeIndex - time index of a series of spectra and the hinted lookup by time.
#include "stored/runs/SpectrumTimeIndex.h"

#include <algorithm>
#include <cmath>

#include "numerics/Search.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {
namespace {

// Builds a list of spectrum IDs with their start times and answers which spectrum belongs to a
// time. IDs and times sit in two parallel vectors in ascending time, the order every bisection
// here depends on. A lookup guesses a small window from the caller's hint and the mean time step,
// checks that the window brackets the answer, and bisects inside it or, failing that, over the
// whole series. Both ends of a window are inclusive positions. The shared form keeps one built
// index as a derived value of the store.
struct Window {
  std::size_t first;
  std::size_t last;
};

// A guessed position (possibly huge, negative or not a number) limited to 0 ... last.
std::size_t clampedPosition(double position, std::size_t last) {
  // Written as a negated comparison so that a not-a-number position also ends at 0. Both limits
  // are tested before the cast, because converting a double that does not fit the integer type is
  // undefined.
  if (!(position > 0)) return 0;
  if (position >= static_cast<double>(last)) return last;
  return static_cast<std::size_t>(position);
}

// Widens a first guess by predicted steps (factors 1.5 and 3, at least 6 positions) until the
// window holds t. Requires step > 0 and finite.
Window guessedWindow(std::span<const double> times, double t, std::size_t hint, double step) {
  const std::size_t last = times.size() - 1;
  const auto at = [&](double position) { return clampedPosition(position, last); };
  const double h = static_cast<double>(hint);
  // Assumes even spacing from the hint on. With starts 0, 1 ... 9 the step is 0.9; for t = 5.5 and
  // hint 0 the guess is round(6.11) = 6. That starts too late, so one step back, round(0.83) = 1,
  // gives the window 5 to 6.
  const std::size_t a = at(h + std::round((t - times[hint]) / step));
  const double da = static_cast<double>(a);
  if (t > times[a]) {
    const std::size_t b = at(da + std::round((t - times[a]) / step * 1.5));
    if (t <= times[b]) return {a, b};
    const double db = static_cast<double>(b);
    // The minimum of 6 guarantees progress: when t lies less than a third of a step past a, the
    // 1.5-fold step rounds to 0 and b is still a.
    const std::size_t c = at(db + std::max(6.0, std::round((t - times[b]) / step * 3.0)));
    // If the second widening also falls short, the window takes in the whole rest of the series,
    // so there is no further guessing.
    return t > times[c] ? Window{c, last} : Window{b, c};
  }
  const std::size_t b = at(da - std::round((times[a] - t) * 1.5 / step));
  if (times[b] <= t) return {b, a};
  const double db = static_cast<double>(b);
  const std::size_t c = at(db - std::max(6.0, std::round((times[b] - t) / step * 3.0)));
  return times[c] > t ? Window{0, c} : Window{c, b};
}

// Whether the bisection inside the window finds the same position as one over all positions: the
// window starts at or before t and the position after it starts after t. Runs of equal start times
// can leave a guessed window short of the last of them.
bool windowHoldsAnswer(std::span<const double> times, double t, Window window) {
  const bool startsInTime = window.first == 0 || times[window.first] <= t;
  // The window's last position may itself start at t, so the neighbour after it is what shows that
  // no later spectrum with the same start was cut off.
  const bool endsAfterTime = window.last == times.size() - 1 || times[window.last + 1] > t;
  return startsInTime && endsAfterTime;
}

double startTimeOfRow(const FetchedDictionary& row) {
  const FetchedValue* value = row.value("startX2");
  // Every way of having no usable time ends in 0, the same value ofSpectra uses, so both builders
  // agree on such spectra.
  if (value == nullptr) return 0.0;
  const PropertyValue* property = std::get_if<PropertyValue>(value);
  if (property == nullptr) return 0.0;
  if (const double* time = std::get_if<double>(property)) return *time;
  return 0.0;
}

}  // namespace

Expected<SpectrumTimeIndex> SpectrumTimeIndex::fetch(ManagedObjectContext& context, std::string_view entityName,
                                                     Predicate predicate, const Uuid& storeIdentifier) {
  FetchRequest request;
  request.entityName = std::string(entityName);
  request.predicate = std::move(predicate);
  request.sortDescriptors = {SortDescriptor{"startX2"}};
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = {PropertyToFetch::evaluatedObjectID("objectID"), PropertyToFetch::property("startX2")};
  request.affectedStoreIdentifier = storeIdentifier;
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(request);
  if (!rows) return unexpected(rows.error());
  SpectrumTimeIndex index;
  index.spectrumIDs.reserve(rows->size());
  index.timeIndex.reserve(rows->size());
  for (const FetchedDictionary& row : *rows) {
    const ManagedObjectID* id = row.objectID("objectID");
    // Skips the row before either vector grows, which keeps IDs and times at matching positions.
    if (id == nullptr) continue;
    index.spectrumIDs.push_back(*id);
    index.timeIndex.push_back(startTimeOfRow(row));
  }
  return index;
}

// Takes the order as given and does not check it; unsorted spectra would make the lookups answer
// wrong positions. The pointers must not be null.
SpectrumTimeIndex SpectrumTimeIndex::ofSpectra(std::span<const Spectrum* const> spectra) {
  SpectrumTimeIndex index;
  index.spectrumIDs.reserve(spectra.size());
  index.timeIndex.reserve(spectra.size());
  for (const Spectrum* spectrum : spectra) {
    index.spectrumIDs.push_back(spectrum->objectID());
    // As a fetched row without start time.
    index.timeIndex.push_back(spectrum->startX2().value_or(0.0));
  }
  return index;
}

Expected<std::shared_ptr<const SpectrumTimeIndex>> SpectrumTimeIndex::fetchShared(ManagedObjectContext& context,
                                                                                 std::string_view entityName,
                                                                                 Predicate predicate,
                                                                                 const Uuid& storeIdentifier,
                                                                                 const std::string& key,
                                                                                 DerivedValueReads reads) {
  // The prefix keeps the entry apart from other kinds of derived values under the same key, which
  // the cast from void at the end relies on. The builder passes a copy of the predicate to fetch,
  // so its own stays intact.
  Expected<std::shared_ptr<const void>> shared = context.storeDerivedValue(
      entityName, "SpectrumTimeIndex " + key, [&]() -> Expected<PersistentStore::DerivedValue> {
        Expected<SpectrumTimeIndex> index = fetch(context, entityName, predicate, storeIdentifier);
        if (!index) return unexpected(index.error());
        // An estimate from the elements alone: one ID and one double for each spectrum.
        const std::size_t bytes = index->size() * (sizeof(ManagedObjectID) + sizeof(double));
        return PersistentStore::DerivedValue{std::make_shared<const SpectrumTimeIndex>(std::move(*index)), bytes,
                                             reads};
      });
  if (!shared) return unexpected(shared.error());
  return std::static_pointer_cast<const SpectrumTimeIndex>(std::move(*shared));
}

std::size_t SpectrumTimeIndex::positionAtTimePoint(double t, std::int64_t& hint) const {
  const std::span<const double> times = timeIndex;
  const std::size_t last = times.size() - 1;
  // Beyond this line t lies before the last start, so a later position that starts after t exists.
  if (t >= times[last]) return last;

  Window window{0, last};
  // Equal first and last start times give no step to guess with: plain bisection then.
  const double step = (times[last] - times[0]) / static_cast<double>(times.size());
  if (step > 0 && std::isfinite(step)) {
    // Any hint is acceptable: a negative one becomes 0 and one past the end becomes the last
    // position. A poor hint costs time, not correctness.
    const std::size_t from = hint < 0 ? 0 : std::min(static_cast<std::size_t>(hint), last);
    window = guessedWindow(times, t, from, step);
    // Starts 0, 5, 5, 5, 5, 9 with t = 5 and hint 0 give a step of 1.5 and the window 3 to 3.
    // Position 4 also starts at 5, so the full range is searched and the answer is 4.
    if (!windowHoldsAnswer(times, t, window)) window = {0, last};
  }
  std::size_t position = bisectioningFloatData(times, t, IndexRange{window.first, window.last - window.first + 1});
  // The bisection finds the last start at or before t, while the caller wants the first at or
  // after it. With starts 0, 1 ... 9 and t = 5.5 it finds 5 and this moves on to 6. A spectrum
  // starting exactly at t is kept.
  if (position < last && times[position] < t) ++position;
  hint = static_cast<std::int64_t>(position);
  return position;
}

std::size_t SpectrumTimeIndex::lastPositionStartingAtOrBefore(double t, std::size_t from) const {
  // The range takes a start and a length. The inner minimum makes the length 0 for a from past the
  // end, where the unsigned subtraction would wrap around.
  return bisectioningFloatData(timeIndex, t, IndexRange{from, timeIndex.size() - std::min(from, timeIndex.size())});
}

std::pair<std::size_t, std::size_t> SpectrumTimeIndex::windowPositions(double earlier, double later) const {
  const std::size_t first = lastPositionStartingAtOrBefore(earlier);
  const std::size_t end = lastPositionStartingAtOrBefore(later, first);
  // The spectrum found for the later time belongs to the window when it starts inside it, the
  // index's last spectrum included.
  const std::size_t last = timeIndex[end] < later ? end + 1 : end;
  return {first, std::max(first, last)};
}

bool namesSpectra(const ObjectIDChanges& changes) {
  const auto isSpectrum = [](const ManagedObjectID& id) {
    // Compares the root of the entity tree, so changes to spectra of derived entities count too.
    return id.entity().rootEntity().name() == SpectrumSingle::entityName;
  };
  for (const std::vector<ManagedObjectID>* ids : {&changes.inserted, &changes.updated, &changes.deleted})
    if (std::any_of(ids->begin(), ids->end(), isSpectrum)) return true;
  return false;
}

std::optional<double> SpectrumTimeIndex::smallestPositiveStep() const {
  std::optional<double> smallest;
  for (std::size_t i = 1; i < timeIndex.size(); ++i) {
    const double step = timeIndex[i] - timeIndex[i - 1];
    // Equal start times give a step of 0 and are passed over: 1, 1, 3, 4 yields 1. With fewer than
    // two spectra the loop does not run and the result stays empty.
    if (step > 0 && (!smallest || step < *smallest)) smallest = step;
  }
  return smallest;
}

}  // namespace tessivane
