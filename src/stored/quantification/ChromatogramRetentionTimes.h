// ChromatogramRetentionTimes - where an ion elutes in a run: the retention time of a peptide or an
// m/z near a time or over the whole run, and the precise m/z of a peak.
//
// Used on the queue of the run's context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessivane {

class Chromatogram;

// Maxima of extracted chromatograms over windows measured in the peak model's width w at the
// given time; the bounded searches take 0.5 for a w not above 0.01, the precise ones w as it is.
// Nothing is reported: missing data gives the expected time, the given m/z, 0.0 or nullopt
// ("the number 0"). Ties go to the earlier time. An m/z or time that is not a usable number
// falls back in the same way.
// Near time (8 bounded widths either side, binned): 0.0 for a mass or charge not above 0, else
// the time, with measuredMZ (may be null) set to the peptide's m/z and moved to the most intense
// summed point near it.
double determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(Chromatogram& run, double mass,
                                                                        std::int64_t charge, double time,
                                                                        double* measuredMZ);
// Within peakWidths raw widths around time (below 1 counts as 1); time when nothing is found.
std::optional<double> preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(
    Chromatogram& run, double mass, std::int64_t charge, double time, std::int64_t peakWidths);
std::optional<double> preciseRetentionTimeOfPeptideMassAtChargeStateDegreeOf18OLabelLocalToTimeWithinPeakWidthIntervals(
    Chromatogram& run, double mass, std::int64_t charge, double degreeOf18OLabel, double time, std::int64_t peakWidths);
// The largest peak over the run's time span, made precise within 6 widths; nullopt for a mass
// not above 0, a charge below 1 or no time point.
std::optional<double> retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(Chromatogram& run, double mass,
                                                                                        std::int64_t charge,
                                                                                        double degreeOf18OLabel);
// The ion of a peptide whose largest peak is looked for (degreeOf18OLabel 0 for none).
struct PeptideIonToFind {
  double mass = 0.0;
  std::int64_t charge = 0;
  double degreeOf18OLabel = 0.0;
};
// The same search in two steps, for many peptides: the time of each one's largest peak over the
// run's time span, the run's spectra read once for all of them (nullopt as above); then that time
// made precise, as the function above answers it.
std::vector<std::optional<double>> largestPeakTimesOfPeptides(Chromatogram& run,
                                                              std::span<const PeptideIonToFind> peptides);
std::optional<double> preciseTimeOfLargestPeakOfPeptide(Chromatogram& run, const PeptideIonToFind& peptide,
                                                        double time);
// Within peakWidths raw widths around time over one m/z peak width; nullopt without a time point.
std::optional<double> preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(Chromatogram& run, double mz,
                                                                                  double time, std::int64_t peakWidths);
// The centroid (by integration) of the peak at mz in the spectra summed over 0.4 raw widths.
double preciseMZValueOfPeakAtLocalToTime(Chromatogram& run, double mz, double time);
// Within 4 bounded widths, binned; maximumX (may be null) receives mz, moved to the most intense
// summed point within one m/z peak width when mzMayMove.
double estimateRetentionTimeOfXNearX2VariXMaximumX(Chromatogram& run, double mz, double time, bool mzMayMove,
                                                   double* maximumX);

}  // namespace tessivane
