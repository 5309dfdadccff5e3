// RunCaches - what a run (Chromatogram) keeps in memory for the roles that work on it: the time
// indexes of its MS1 and fragment spectra, fetched on first use (ChromatogramTimeLookups), what its
// traces read of the MS1 spectra (RunTraceSpectra, dropped with the MS1 index), and the
// positions where the last lookups by time ended, from which the next ones start.
//
// Per run object and unsynchronised, like the object itself; never stored. The positions go back
// to the start when the object is inserted or fetched. An index follows the run's spectra: it is
// dropped (and fetched again when next asked for) when the run turns into a fault, when its
// relationship to those spectra changes, and when a merge names spectra; a failed fetch is never
// kept.
#pragma once

#include <cstdint>
#include <memory>

namespace tessivane {

struct RunTraceSpectra;
struct SpectrumTimeIndex;

struct RunCaches {
  std::shared_ptr<const SpectrumTimeIndex> spectrumIndex;
  // The MS1 spectra as traces read them (RunTraceSpectra), kept with the rows and the MS1 index
  // they were judged from; null while not taken or when they do not agree (read then by walking
  // the links).
  std::shared_ptr<const RunTraceSpectra> traceSpectra;
  std::shared_ptr<const RunTraceSpectra> traceSpectraFetched;  // what traceSpectra was judged from
  std::shared_ptr<const SpectrumTimeIndex> traceSpectraIndex;
  std::shared_ptr<const SpectrumTimeIndex> fragmentSpectrumIndex;
  std::int64_t lastAccessedSpectrumIndex = 0;
  std::int64_t lastAccessedFragmentSpectrumIndex = 0;
};

}  // namespace tessivane
