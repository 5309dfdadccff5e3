// SerialLinkWalk - the one walk along the serial links of a run's spectra (nextSpectrum), bounded
// so that damaged links (a cycle, a link into another run) end it instead of looping for ever: it
// visits at most as many spectra as the run's time index holds (or a caller's smaller count). It
// can release each spectrum after its visit, turning it back into a fault unless it has unsaved
// changes, so that a long walk does not keep every spectrum's points in memory. Given the IDs it is
// about to visit, it loads them ahead in batches.
//
// Used on the queue of the spectra's context.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Spectrum;

struct SerialLinkWalk {
  Spectrum* from = nullptr;           // the first spectrum visited; null visits none
  const Spectrum* through = nullptr;  // the walk ends after visiting it; null: at the end of the links
  std::size_t limit = 0;              // the most spectra visited: the size of the run's index
  bool releasesSpectra = false;       // each visited spectrum is turned back into a fault after use
  // The IDs the walk is expected to visit, from `from` on (a stretch of the run's time index): they
  // are loaded ahead in batches, one request to the store or parent context each, instead of one
  // per spectrum. Only a hint: the links decide what is visited.
  std::span<const ManagedObjectID> upcoming = {};
};

enum class SerialLinkWalkEnd {
  endOfLinks,      // a spectrum without next spectrum was visited (through, if given, was not met)
  throughVisited,  // the walk's through spectrum was visited
  stopped,         // the visit answered false
  limitReached,    // limit spectra were visited and the links went on: they are damaged
};

// Visits the spectra from walk.from along nextSpectrum; visit answers whether to go on. A walk that
// reaches its limit while the links go on is logged and noted as its context's read error.
SerialLinkWalkEnd walkSerialLinks(const SerialLinkWalk& walk, const std::function<bool(Spectrum&)>& visit);

}  // namespace tessivane
