// CorrelatedPrecursorArchive - the archive of a precursor list's ordered candidates.
//
// Read with a registry of its own that knows only candidates, so that nothing else can be decoded
// from it whatever the process registered. Object URIs resolve as ArchivedObjectURIs says.
#pragma once

#include <span>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/markers/CorrelatedPrecursor.h"

namespace tessivane {

const ArchiveRegistry& correlatedPrecursorArchiveRegistry();

Data archivedCorrelatedPrecursors(const CorrelatedPrecursorArray& candidates);
// The candidates read back, in order; an error for damaged bytes or a member that is not a
// readable candidate.
[[nodiscard]] Expected<CorrelatedPrecursorArray> unarchivedCorrelatedPrecursors(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
