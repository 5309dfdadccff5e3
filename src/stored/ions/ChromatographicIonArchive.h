// ChromatographicIonArchive - the archive of an ion group's ion set, and of one ion taken from a
// pasteboard.
//
// Both are read with a registry of their own that knows only ions, so that nothing else can be
// decoded from them whatever the process registered; pasted archives, which any program may have
// written, are also held to small limits. Object URIs resolve as ArchivedObjectURIs says.
#pragma once

#include <memory>
#include <span>

#include "platform/archive/AllowedTypes.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/ions/ChromatographicIon.h"

namespace tessivane {

// The registry of the ion classes.
const ArchiveRegistry& ionArchiveRegistry();

Data archivedIonSet(const ChromatographicIonSet& ions);
// The set read back; an error for damaged bytes or a member that is not an ion.
[[nodiscard]] Expected<ChromatographicIonSet> unarchivedIonSet(std::span<const std::uint8_t> bytes);

// The ion archived in pasted bytes when its type is among allowed; nullptr for anything else.
std::shared_ptr<ChromatographicIon> pastedIonArchive(const Data& bytes, AllowedTypes allowed);
// Any ion class.
std::shared_ptr<ChromatographicIon> pastedIonArchive(const Data& bytes);

}  // namespace tessivane
