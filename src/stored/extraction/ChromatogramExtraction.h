// ChromatogramExtraction - extracted ion chromatograms of a run: the spectrum windows of a time
// range, the chromatogram of a range list, of a peptide, of a precursor with its fragments, and the
// fragment chromatogram points.
//
// Used on the queue of the run's context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ChromatographicDataPoints.h"

namespace tessivane {

class Chromatogram;
class Spectrum;

// The spectra of a time window (bounds in either order), in time order: from the spectrum at the
// earlier time to the one at the later time, stepping back once when that starts after the later
// time. Never empty while the run has spectra; empty without.
std::vector<Spectrum*> spectrumWindowFromTimeToTime(Chromatogram& run, double t1, double t2);
// The IDs of the same window, read from the run's time index where it holds the window as one
// stretch (loading only the spectra at its two ends), else from the walk: for long windows whose
// spectra are loaded a few at a time later.
std::vector<ManagedObjectID> spectrumIDWindowFromTimeToTime(Chromatogram& run, double t1, double t2);
// The same among the fragment spectra (FragmentSpectrum objects).
std::vector<Spectrum*> fragmentSpectrumWindowFromTimeToTime(Chromatogram& run, double t1, double t2);
// The extracted ion chromatogram of a range list over every steps-th spectrum of a time window
// (steps 0 counts as 1; negative times count as 0). Windows expected to hold 2001 spectra or more
// (by deltaTimeMin, 0.01 without one) are read in chunks of 1000 in a private child of the
// process's main context, so memory stays bounded; shorter ones walk the serial links (see
// RangeListExtraction). nullopt for an empty range list or a time that is not a number, and when
// a spectrum or chunk of the window cannot be read (noted as the context's read error); empty
// points (with xRanges) for a run without spectra.
std::optional<ChromatographicDataPoints> chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, std::span<const IsotopePeakExtension> ranges, double t1, double t2, std::uint64_t steps);
// The chromatograms of several range lists over one window, each as the function above gives it
// (nullopt for an empty list); a window read in chunks is read once for all lists, and a read that
// fails leaves them all nullopt.
std::vector<std::optional<ChromatographicDataPoints>> chromatographicDataPointsOfRangeListsFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, std::span<const MzRangeList> lists, double t1, double t2, std::uint64_t steps);
// A range list over a time window (bounds in either order), for chromatographicDataPointsInTimeWindows.
struct RangeListInTimeWindow {
  std::span<const IsotopePeakExtension> ranges;
  double t1 = 0;
  double t2 = 0;
};
// For each request what chromatographicDataPointsFromXRangesFromTimeToTimeWithSamplingSteps answers
// for it with steps 1, in the order of the requests: the serial links walked once over all windows
// and each spectrum's file read once for all the windows that cover it (RangeListExtraction::
// directPaths). Windows read in chunks, those the walk does not hold, and all of them when a
// spectrum cannot be read, are read alone.
std::vector<std::optional<ChromatographicDataPoints>> chromatographicDataPointsInTimeWindows(
    Chromatogram& run, std::span<const RangeListInTimeWindow> requests);
// The chromatogram of the isotope peaks the peptide model predicts for mass at charge (degree of
// 18O labelling 0 for none); nullopt for a mass or charge not above 0, a mass that is not a
// number, without a spectrum model, or when the model makes no isotope peaks (for an unlabelled
// peptide logged as error 102 "Error when generating a peptide chromatogram.").
std::optional<ChromatographicDataPoints>
peptideChromatogramDataPointsForMassChargeStateDegreeOf18OLabelFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, double mass, std::int64_t charge, double degreeOf18OLabel, double t1, double t2,
    std::uint64_t steps);
std::optional<ChromatographicDataPoints> peptideChromatogramDataPointsForMassChargeStateFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, double mass, std::int64_t charge, double t1, double t2, std::uint64_t steps);
// The range list whose chromatogram is the unlabelled peptide's above: its isotope peaks as the
// peptide model of the run predicts them. nullopt as there.
std::optional<MzRangeList> peptideRangeListForMassChargeState(Chromatogram& run, double mass, std::int64_t charge);
// The same for the peptide labelled with 18O to the degree given (0 for none).
std::optional<MzRangeList> peptideRangeListForMassChargeStateDegreeOf18OLabel(Chromatogram& run, double mass,
                                                                             std::int64_t charge,
                                                                             double degreeOf18OLabel);
// Runs with parallel fragmentation: the geometric mean of the precursor range's sum and each
// fragment range's sum in the fragment spectrum at the same time (xValues, yValues, yMax only),
// 0 where any sum is 0, over the MS1 spectra starting in the window at positions 0, steps - 1,
// 2 steps - 1, ... Used spectra are turned back into faults unless they have unsaved changes.
// nullopt without parallel fragmentation or without fragment spectra in the window.
std::optional<ChromatographicDataPoints>
chromatographicDataPointsFromXToXAndFragmentXRangesFromTimeToTimeWithSamplingSteps(
    Chromatogram& run, double x1, double x2, std::span<const Interval> fragmentRanges, double t1, double t2,
    std::uint64_t steps);
// Runs with parallel fragmentation: (start time, summed intensity between x1 and x2) of every
// steps-th fragment spectrum of the window; empty otherwise.
std::vector<XYPoint> fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(Chromatogram& run, double x1,
                                                                                           double x2, double t1,
                                                                                           double t2,
                                                                                           std::uint64_t steps);

}  // namespace tessivane
