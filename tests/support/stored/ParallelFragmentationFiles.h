// ParallelFragmentationFiles - output B of a parallel-fragmentation run (ParallelFragmentationRun.h):
// the run as indexed mzML, the truth behind it, and a transition list for the OpenMS peers.
#pragma once

#include <filesystem>

#include "platform/core/Error.h"
#include "support/stored/ParallelFragmentationRun.h"

namespace tessivane::testing {

// The run as indexed mzML 1.1: per cycle the MS1 spectrum, then one fragment spectrum per window,
// each of those with one precursor whose isolation window is the run's window (target and selected
// ion m/z at its centre, lower and upper offsets its half width); uncompressed 64-bit arrays,
// times in minutes, an offset index of the spectra and the file's SHA-1. Written spectrum by
// spectrum, so that large runs never sit whole in memory.
[[nodiscard]] Expected<void> writeParallelFragmentationMzML(const ParallelFragmentationRunSpec& spec,
                                                            const std::filesystem::path& file);

// One line per fragment of every ion, tab-separated with a header: kind ("precursor" or
// "interferer"), index, m/z, charge, apex time (min), time sigma (min), tail, height, the windows
// that hold the ion (indexes joined by ","), fragment m/z, relative intensity.
[[nodiscard]] Expected<void> writeParallelFragmentationTruth(const ParallelFragmentationRunSpec& spec,
                                                             const std::filesystem::path& file);

// The precursors' fragments as a tab-separated transition list in the columns OpenSWATH reads
// (PrecursorMz, ProductMz, LibraryIntensity, NormalizedRetentionTime (the apex in minutes),
// PeptideSequence, PrecursorCharge, ProteinId, TransitionGroupId, TransitionId, Decoy); the
// sequence is a placeholder naming the precursor.
[[nodiscard]] Expected<void> writeParallelFragmentationTransitions(const ParallelFragmentationRunSpec& spec,
                                                                   const std::filesystem::path& file);

}  // namespace tessivane::testing
