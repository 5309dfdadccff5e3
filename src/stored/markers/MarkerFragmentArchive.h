// MarkerFragmentArchive - the archive of a marker fragment group's fragment set.
//
// Read with a registry of its own that knows only fragments, so that nothing else can be decoded
// from it whatever the process registered. The fragments are kept as a list, so that two fragments
// alike in every value stay two members. Object URIs resolve as ArchivedObjectURIs says.
#pragma once

#include <span>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/markers/MarkerFragment.h"

namespace tessivane {

const ArchiveRegistry& markerFragmentArchiveRegistry();

Data archivedMarkerFragmentSet(const MarkerFragmentSet& fragments);
// The set read back; an error for damaged bytes or a member that is not a fragment.
[[nodiscard]] Expected<MarkerFragmentSet> unarchivedMarkerFragmentSet(std::span<const std::uint8_t> bytes);
// The set read back as the fragments of group, whatever group the archive's fragments name: a
// set that comes from outside (an exchange document, perhaps of another store). Errors as above.
[[nodiscard]] Expected<MarkerFragmentSet> unarchivedMarkerFragmentSetForGroup(std::span<const std::uint8_t> bytes,
                                                                             const ManagedObjectID& group);

}  // namespace tessivane
