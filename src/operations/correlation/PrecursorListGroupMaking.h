// PrecursorListGroupMaking - the new precursor list group that stage 4 of the correlation attaches
// its lists to: made in the caller's working context for the chromatogram, holding a copy of the
// operation's marker fragment group, named "Precursors" or "Precursors-<group name>", and saved
// at once through the whole chain of contexts up to the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operations/ErrorCodes.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class FraChroCorrelationOperation;
class ManagedObjectContext;
class MarkerFragmentGroup;

inline constexpr std::int64_t precursorListGroupSaveCode = OperationsErrorCodes::code("precursorListGroupNotSaved");
inline constexpr std::string_view precursorListGroupSaveText =
    "Error when determining the precursors of fragments. The precursor list could not be saved to the store. "
    "Reason: ";

// What the making found and made; each may be missing. The group's ID is given also when its save
// failed.
struct MadePrecursorListGroup {
  Chromatogram* chromatogram = nullptr;
  MarkerFragmentGroup* markerFragmentGroup = nullptr;
  std::optional<ManagedObjectID> groupID;
};

// "Precursors", then "-" and the fragment group's name when there is a group with a name that is
// not empty.
std::string precursorListGroupName(const MarkerFragmentGroup* fragmentGroup);

// Reads the chromatogram and the operation's marker fragment group in context (a read that fails
// gives none), inserts the group for them and saves the chain of contexts from context outwards.
// A copy of the fragment group that cannot be made, or a save that fails, adds the error 163 with
// the failure's text to the operation's errors; the group is given all the same. Call on context's
// queue or on a thread from which its performAndWait may be called.
MadePrecursorListGroup makePrecursorListGroup(FraChroCorrelationOperation& operation,
                                              const ManagedObjectID& chromatogramID, ManagedObjectContext& context);

}  // namespace tessivane
