// StoredWindowRecords - what stage 1 of the correlation left on the marker fragments for some
// fragmentation windows of a chromatogram, read back for the later stages: per window key
// ("<chromatogram URI>&&&&<window URI>"), the stored bytes of each fragment of the group that holds
// a record for that window, in the group's fragment order.
//
// Reading goes once over each fragment's chromatogram data caches for all the keys asked, not once
// for every window: a fragment's caches hold the records of every window and are read whole.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "operations/correlation/FragmentCharacteristics.h"

namespace tessivane {

class MarkerFragmentGroup;

using StoredWindowRecords = std::map<std::string, std::vector<Data>, std::less<>>;

// The records of the windows of keys; every key has an entry, empty for a window without records.
// Call in the group's context.
StoredWindowRecords readStoredWindowRecords(const MarkerFragmentGroup& group, std::span<const std::string> keys);

// The records that decode, in their order; the others are left out.
std::vector<FragmentCharacteristics> decodedWindowRecords(std::span<const Data> records);

}  // namespace tessivane
