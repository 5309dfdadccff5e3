// ExistingObjectLookups - stored objects found again by ID, of the expected class.
#include "stored/markers/ExistingObjectLookups.h"

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {

// Gives each of six stored classes a named lookup over the one template existingObjectOfClass. Its
// dynamic_cast needs the complete class, so the class headers are included here and callers can
// work with forward declarations alone. The raw pointers returned carry no ownership.
Chromatogram* existingChromatogram(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  return existingObjectOfClass<Chromatogram>(context, id);
}
// The intensity measure passes a candidate's selection ID straight in; an empty one gives nullptr
// before the context is asked.
PrecursorSelection* existingPrecursorSelection(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  return existingObjectOfClass<PrecursorSelection>(context, id);
}
FragmentSpectrum* existingFragmentSpectrum(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  return existingObjectOfClass<FragmentSpectrum>(context, id);
}
MarkerFragmentGroup* existingMarkerFragmentGroup(ManagedObjectContext& context,
                                                 const std::optional<ManagedObjectID>& id) {
  return existingObjectOfClass<MarkerFragmentGroup>(context, id);
}
PrecursorList* existingPrecursorList(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  return existingObjectOfClass<PrecursorList>(context, id);
}
PrecursorListGroup* existingPrecursorListGroup(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  return existingObjectOfClass<PrecursorListGroup>(context, id);
}

}  // namespace tessivane
