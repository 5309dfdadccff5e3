// SerialLinkWalk - the bounded walk along the serial links of a run's spectra.
#include "stored/runs/SerialLinkWalk.h"

#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Spectrum.h"

namespace tessivane {
namespace {

void release(Spectrum& spectrum) {
  if (spectrum.hasChanges()) return;
  // The spectrum belongs to the context asked, the only case refreshing refuses.
  (void)spectrum.managedObjectContext()->refreshObject(&spectrum);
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
