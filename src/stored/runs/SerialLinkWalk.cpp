// SerialLinkWalk - the bounded walk along the serial links of a run's spectra.
#include "stored/runs/SerialLinkWalk.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Spectrum.h"

namespace tessivane {
namespace {

// Spectra loaded ahead with one request: few enough that their values take little memory.
constexpr std::size_t spectraLoadedAhead = 64;

// Loads the spectra of ids that are still faults; a failure is left for the visit to meet.
void loadAhead(ManagedObjectContext& context, std::span<const ManagedObjectID> ids) {
  ObjectList objects;
  objects.reserve(ids.size());
  for (const ManagedObjectID& id : ids)
    if (ManagedObject* object = context.objectWithID(id)) objects.push_back(object);
  ignoreResult(context.loadFaults(objects), "a spectrum that could not be loaded ahead is met, and its failure noted, by its visit");
}

void release(Spectrum& spectrum) {
  if (spectrum.hasChanges()) return;
  // The spectrum belongs to the context asked, the only case refreshing refuses.
  ignoreResult(spectrum.managedObjectContext()->refreshObject(&spectrum), "the spectrum belongs to the context asked, the only case refreshing refuses");
}

void noteDamagedLinks(const SerialLinkWalk& walk, const Spectrum& beyond) {
  beyond.managedObjectContext()->noteReadError(Error::malformedInput(fmt::format(
      "{}: the serial links from this spectrum go on beyond the {} spectra of its run, at {} (a cycle or a link "
      "into another run); the walk along them stopped there",
      walk.from->objectID().uriRepresentation(), walk.limit, beyond.objectID().uriRepresentation())));
}

}  // namespace

SerialLinkWalkEnd walkSerialLinks(const SerialLinkWalk& walk, const std::function<bool(Spectrum&)>& visit) {
  std::size_t visited = 0;
  for (Spectrum* current = walk.from; current != nullptr;) {
    if (visited == walk.limit) {
      noteDamagedLinks(walk, *current);
      return SerialLinkWalkEnd::limitReached;
    }
    if (visited % spectraLoadedAhead == 0 && visited < walk.upcoming.size())
      loadAhead(*current->managedObjectContext(),
                walk.upcoming.subspan(visited, std::min(spectraLoadedAhead, walk.upcoming.size() - visited)));
    ++visited;
    const bool goOn = visit(*current);
    Spectrum* next = current == walk.through || !goOn ? nullptr : current->nextSpectrum();
    if (walk.releasesSpectra) release(*current);
    if (current == walk.through) return SerialLinkWalkEnd::throughVisited;
    if (!goOn) return SerialLinkWalkEnd::stopped;
    current = next;
  }
  return SerialLinkWalkEnd::endOfLinks;
}

}  // namespace tessivane
