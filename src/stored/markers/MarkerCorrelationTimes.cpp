// MarkerCorrelationTimes - the correlation-based elution times of a marker and their stored form.
#include "stored/markers/MarkerCorrelationTimes.h"

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {
// Turns a marker's correlation times into archive bytes and back. Both directions use the same two
// keys, which belong to the stored form: changing one makes existing archives unreadable. Reading
// checks level by level and stops at the first entry that does not fit, so the caller gets the
// complete list in stored order or an error, not a partial list.
constexpr std::string_view markerTimeURIKey = "chromatogramURIString";
constexpr std::string_view markerTimeKey = "correlationBasedTime";
}  // namespace

Data archivedMarkerCorrelationTimes(const MarkerCorrelationTimes& times) {
  ArchiveValue::Array entries;
  entries.reserve(times.size());
  for (const MarkerCorrelationTime& time : times)
    entries.emplace_back(ArchiveValue::Dictionary{{std::string(markerTimeURIKey), ArchiveValue(time.chromatogramURIString)},
                                                  {std::string(markerTimeKey), ArchiveValue(time.correlationBasedTime)}});
  return KeyedArchiver::archivedData(ArchiveValue(std::move(entries)));
}

Expected<MarkerCorrelationTimes> unarchivedMarkerCorrelationTimes(std::span<const std::uint8_t> bytes) {
  // Empty, because the stored form consists of plain arrays, dictionaries, strings and numbers and
  // needs no registered type.
  static const ArchiveRegistry noTypes;
  // Bounds what damaged bytes can cost: 64 << 20 is 67,108,864 bytes and 1 << 22 is 4,194,304
  // elements. The form itself nests only an array, its dictionaries and their values, far below
  // 16.
  const DecodeLimits limits{.maxBytes = std::size_t{64} << 20, .maxDepth = 16, .maxElements = std::size_t{1} << 22};
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(bytes, {}, noTypes, limits);
  if (!root) return unexpected(root.error());
  const ArchiveValue::Array* entries = root->arrayValue();
  if (entries == nullptr) return unexpected(Error::malformedInput("correlation times: the root is no array"));
  MarkerCorrelationTimes times;
  times.reserve(entries->size());
  for (const ArchiveValue& entry : *entries) {
    const ArchiveValue::Dictionary* dictionary = entry.dictionaryValue();
    if (dictionary == nullptr) return unexpected(Error::malformedInput("correlation times: an entry is no dictionary"));
    auto uri = dictionary->find(markerTimeURIKey);
    auto time = dictionary->find(markerTimeKey);
    // A missing key and a value of the wrong kind both end as null or nullopt, so one test below
    // covers them.
    const std::string* uriString = uri != dictionary->end() ? uri->second.stringValue() : nullptr;
    std::optional<double> number = time != dictionary->end() ? time->second.doubleValue() : std::nullopt;
    if (uriString == nullptr || !number)
      return unexpected(Error::malformedInput("correlation times: an entry lacks its chromatogram or its time"));
    times.push_back(MarkerCorrelationTime{*uriString, *number});
  }
  return times;
}

}  // namespace tessivane
