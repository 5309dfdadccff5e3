// PrecursorListGroupMaking - the precursor list group of one chromatogram, made and saved.
#include "operations/correlation/PrecursorListGroupMaking.h"

#include "foundations/ErrorDomains.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/OperationContext.h"
#include "operations/correlation/FraChroCorrelationOperation.h"

namespace tessivane {
namespace {

// Puts the failure's own message behind the fixed text, so every failure here carries the same
// domain and code.
void addPrecursorListGroupError(FraChroCorrelationOperation& operation, const Error& reason) {
  operation.addError(Error(std::string(tessivaneErrorDomain), precursorListGroupSaveCode,
                           std::string(precursorListGroupSaveText) + reason.message()));
}

}  // namespace

// A group without a name and one with an empty name both give the plain form; a group named A
// gives "Precursors-A".
std::string precursorListGroupName(const MarkerFragmentGroup* fragmentGroup) {
  std::string name = "Precursors";
  if (fragmentGroup == nullptr) return name;
  std::string groupName = fragmentGroup->name().value_or(std::string());
  if (!groupName.empty()) name += "-" + groupName;
  return name;
}

// All work on stored objects happens inside one block of the context, which fills the result by
// reference. Failures go to the operation's errors instead of the return value, so a caller has to
// look at groupID to learn whether a group was inserted.
MadePrecursorListGroup makePrecursorListGroup(FraChroCorrelationOperation& operation,
                                              const ManagedObjectID& chromatogramID, ManagedObjectContext& context) {
  MadePrecursorListGroup made;
  Expected<void> ran = context.performAndWait([&] {
    made.chromatogram = existingChromatogram(context, chromatogramID);
    made.markerFragmentGroup = existingMarkerFragmentGroup(context, operation.fragmentGroupID());
    Expected<PrecursorListGroup*> inserted = context.insertNewObject<PrecursorListGroup>("PrecursorListGroup");
    // Leaves only the block. The chromatogram and fragment group already found are still returned,
    // without a group ID.
    if (!inserted) return addPrecursorListGroupError(operation, inserted.error());
    PrecursorListGroup& group = **inserted;
    group.setChromatogram(made.chromatogram);
    // A failed copy is recorded and the work goes on: the group is still named and saved, just
    // without its fragment group.
    if (made.markerFragmentGroup != nullptr)
      if (Expected<void> copied = group.setMarkerFragmentGroup(made.markerFragmentGroup); !copied)
        addPrecursorListGroupError(operation, copied.error());
    // Takes the name from the group that was read, not from the copy, so it is right even when
    // copying failed.
    group.setName(precursorListGroupName(made.markerFragmentGroup));
    // Set before the save, so the ID does not depend on the save's outcome.
    made.groupID = group.objectID();
    // Inserted objects have permanent IDs already: saving the chain is all that remains.
    if (Expected<void> saved = saveContextChain(context); !saved) addPrecursorListGroupError(operation, saved.error());
  });
  // Covers a failure of the block call itself; failures inside the block have been added there.
  if (!ran) addPrecursorListGroupError(operation, ran.error());
  return made;
}

}  // namespace tessivane
