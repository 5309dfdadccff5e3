// StoredWindowRecords - stage 1's records of some fragmentation windows, read back.
#include "operations/correlation/StoredWindowRecords.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "stored/MarkerFragmentGroup.h"

namespace tessivane {

StoredWindowRecords readStoredWindowRecords(const MarkerFragmentGroup& group, std::span<const std::string> keys) {
  StoredWindowRecords records;
  // operator[] creates an empty list for the key before anything can return, so callers find every
  // key even when the group has no fragment set.
  for (const std::string& key : keys) records[key];
  const std::optional<MarkerFragmentSet> fragments = group.markerFragments();
  if (!fragments) return records;
  for (const std::shared_ptr<MarkerFragment>& fragment : *fragments) {
    // This local holds the fragment's data for all the keys, so matching records can be moved out
    // of it instead of copied.
    FragmentChromatogramsData data = fragment->consolidatedChromatogramsData();
    for (const std::string& key : keys)
      if (auto stored = data.find(key); stored != data.end()) records[key].push_back(std::move(stored->second));
  }
  return records;
}

std::vector<FragmentCharacteristics> decodedWindowRecords(std::span<const Data> records) {
  std::vector<FragmentCharacteristics> characteristics;
  for (const Data& bytes : records) {
    Expected<FragmentCharacteristics> decoded = FragmentCharacteristics::decodedJSON(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Skipping a failed decode shifts what follows: of three records with an undecodable second
    // one, index 1 of the result comes from index 2 of the input.
    if (decoded) characteristics.push_back(std::move(*decoded));
  }
  return characteristics;
}

}  // namespace tessivane
