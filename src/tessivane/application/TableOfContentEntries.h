// TableOfContentEntries - the five fixed entries under LIBRARY in the library window's source list:
// their titles, icons, import actions, list layouts and the fetch requests whose results they list.
//
// The requests fetch full objects (not faults) with the properties the lists show; the Object Store
// unites nine requests, one per kind of work object.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/store/FetchRequest.h"

namespace tessivane {

struct TableOfContentEntry {
  std::string_view identifier;     // "Spectra", ..., "Object Store"
  std::string_view title;          // the row's text after the icon
  std::string_view icon3D;         // the icon with "threeDIcons" set
  std::string_view iconFlat;       // the icon without it
  std::string_view importAction;   // the "Import" item's action; empty: the row has no menu
  std::string_view listLayoutName;
};

inline constexpr std::string_view objectStoreIdentifier = "Object Store";

// The entries in their order under LIBRARY ([0,0] to [0,4]).
std::span<const TableOfContentEntry> tableOfContentEntries();

// The requests of the entry with that identifier; none for another identifier.
std::vector<FetchRequest> tableOfContentFetchRequests(std::string_view identifier);

// The request of the data collections shown under COLLECTIONS (the name only, none destined for
// deletion).
FetchRequest dataCollectionsFetchRequest();

}  // namespace tessivane
