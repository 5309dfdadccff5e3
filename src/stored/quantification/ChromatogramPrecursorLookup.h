// ChromatogramPrecursorLookup - which precursor selection of a run an m/z, a fragment or a fragment
// peak belongs to, and the fragment spectra of a precursor in a time window.
//
// Used on the queue of the run's context.
#pragma once

#include <optional>
#include <vector>

#include "foundations/Interval.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class FragmentSpectrum;
class PrecursorSelection;

// Ties go to the first selection met in precursorSelections(); a candidate replaces the best so
// far only when strictly better. Nothing is changed; null or empty when nothing is found.

// The selection whose mz lies nearest to mz.
PrecursorSelection* closestPrecursorTo(const Chromatogram& run, double mz);
// The same among the selections with a fragment spectrum covering fragmentMZ (startX <= fragmentMZ
// < endX).
PrecursorSelection* closestPrecursorToCoveringFragment(const Chromatogram& run, double mz, double fragmentMZ);
// The selection whose isolation window (mz - lower offset <= m/z < mz + upper offset) holds mz;
// of several, the one with the fragment spectrum reaching highest (preferringLargeFragments) or
// starting lowest; the closest precursor when no window, or no candidate's spectrum, decides.
PrecursorSelection* precursorSelectionCoveringPreferringLargeFragments(const Chromatogram& run, double mz,
                                                                       bool preferringLargeFragments);
// The selections with exactly this mz and, when given, these offsets; empty without mz or when
// the fetch fails.
std::vector<PrecursorSelection*> precursorsWithMZUpperOffsetLowerOffset(Chromatogram& run, std::optional<double> mz,
                                                                        std::optional<double> upperOffset,
                                                                        std::optional<double> lowerOffset);
// Parallel fragmentation: of the precursor selections sharing fragmentSpectrum, the one whose
// neighbouring fragment spectra show the most intense peak of xRange (start, length) with the
// most similar intensity. One selection answers itself; null without a fragment spectrum, when
// the spectrum at its time has no point in xRange, or when no neighbour can be compared.
PrecursorSelection* precursorForMaxFragmentInXRangeForFragmentSpectrumOrAtTimePoint(Chromatogram& run, Interval xRange,
                                                                                    FragmentSpectrum* fragmentSpectrum,
                                                                                    double timePoint);
// The IDs of the precursor's fragment spectra between the times; without a precursor those of
// the run's only selection (empty when it has none or several).
std::vector<ManagedObjectID> fragmentSpectrumIDsFromTimeToTimeForPrecursor(Chromatogram& run, double t1, double t2,
                                                                           PrecursorSelection* precursor);

}  // namespace tessivane
