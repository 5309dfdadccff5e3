// ChromatogramTimeLookups - a run's spectra by time: the time indexes of its MS1 and fragment
// spectra and the spectrum at a time point.
//
// Used on the queue of the run's context. The indexes and the positions where the last lookups
// ended are the run's caches (RunCaches), per instance. An index stays valid while a caller holds
// it, even when the run drops it.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class FragmentSpectrum;
class PrecursorSelection;
class Spectrum;
struct SpectrumTimeIndex;

// The IDs and start times of the MS1 (fragment) spectra, fetched on first use and kept in the run's
// caches until its spectra change (RunCaches); never null. A failed fetch answers an empty index
// that is not kept (the next call fetches again), logged and noted as the context's read error.
std::shared_ptr<const SpectrumTimeIndex> spectrumIndex(const Chromatogram& run);
std::shared_ptr<const SpectrumTimeIndex> fragmentSpectrumIndex(const Chromatogram& run);
Spectrum* firstSpectrum(const Chromatogram& run);
// The MS1 spectrum that starts last, read from the time index (only it is loaded); the first one
// when that links to no other, as spectrumAtTimePoint finds them; null without spectra.
Spectrum* lastSpectrum(const Chromatogram& run);
FragmentSpectrum* firstFragmentSpectrum(const Chromatogram& run);

// The IDs of index from the spectrum on (found by its start time); empty when index does not hold
// it. Valid while the index is held.
std::span<const ManagedObjectID> spectrumIDsFrom(const SpectrumTimeIndex& index, const Spectrum& spectrum);

// The first spectrum starting at or after t (the last of several starting at t; the first
// spectrum for t at or before the run's first start; the last beyond the last start); null
// without spectra. Starts its search at the previous lookup's position.
Spectrum* spectrumAtTimePoint(Chromatogram& run, double t);
// The IDs of the MS1 spectra from the one at t0 (spectrumAtTimePoint) through the last that starts
// at or before t1, in time order; the one at t0 alone when it starts after t1; empty without spectra.
// Read from the time index: only the first spectrum is loaded, to see whether it links to others.
std::vector<ManagedObjectID> spectrumIDsFromTimeToTime(Chromatogram& run, double t0, double t1);
// The same among the fragment spectra; unlinked fragment spectra always answer the first one.
FragmentSpectrum* fragmentSpectrumAtTimePoint(Chromatogram& run, double t);
// The fragment spectrum closest to t of those linked to every given selection (ties: the earlier);
// with no selections the fragment spectrum at t.
FragmentSpectrum* fragmentSpectrumAtTimePointForPrecursors(Chromatogram& run, double t,
                                                           const std::vector<PrecursorSelection*>& precursors);

}  // namespace tessivane
