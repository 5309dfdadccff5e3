// RunTraceSpectra - what the traces of a run's MS1 spectra need of each spectrum, taken once for
// callers that read many traces (the ions of an ion group, the identifications of a search): in
// time order, each spectrum's ID, start time, data points file and the summary values that go with
// it (StoredSpectrumFile), from one dictionary fetch, shared with the other contexts of the store
// while it holds (ManagedObjectContext::storeDerivedValue), and whether the serial links of the
// spectra run along that order, so that a trace can be read by position instead of a walk.
//
// A value: built once and then only read, by any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/RunSpectraReader.h"

namespace tessivane {

class Chromatogram;

struct RunTraceSpectra {
  std::vector<ManagedObjectID> spectrumIDs;
  std::vector<double> startTimes;  // startX2, 0 without one, as the run's time index has them
  std::vector<StoredSpectrumFile> files;
  // Every spectrum is a plain MS1 spectrum (no subentity), the first has no former spectrum and
  // each other one the spectrum before it: the walk along nextSpectrum visits them in this order.
  bool linksFollowTimeOrder = false;

  std::size_t size() const { return spectrumIDs.size(); }

  // The run's MS1 spectra (chromatogramNative) on the queue of its context.
  [[nodiscard]] static Expected<std::shared_ptr<const RunTraceSpectra>> fetchShared(Chromatogram& run);
};

}  // namespace tessivane
