// PeptideActionRules - the arithmetic and texts of the peptide pane's actions: the neutral mass of a
// peptide chromatogram, when isotope distributions are measured at once, the m/z and time window of
// an isotope pattern, and the alerts that end a retention time determination and a marker
// generation. Qt-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tessivane::PeptideActionRules {

// (m/z - proton mass) x charge.
double peptideMass(double mz, std::int64_t charge);

// Up to this many peptide-chromatogram pairs are measured at once on the main thread; more run as
// an operation with a progress window.
inline constexpr std::size_t isotopePairsMeasuredAtOnce = 60;
bool measuresIsotopesAtOnce(std::size_t peptides, std::size_t chromatograms);

// The m/z window of an isotope pattern of isotopes peaks at mz and charge: each peak extends
// halfExtension = min(proton mass / (3 charge), peakWidth) to either side; the pattern runs from
// the first peak's lower to the last peak's upper end, and 30% of its width is shown beyond either.
struct IsotopeRange {
  double halfExtension = 0;
  double lower = 0;
  double upper = 0;
  double shownLower = 0;
  double shownUpper = 0;
};
IsotopeRange isotopeRange(double mz, std::int64_t charge, std::int64_t isotopes, double peakWidth);
// The charge a pattern is drawn with: 1 for a peptide without one.
std::int64_t isotopeCharge(std::optional<std::int64_t> charge);

// The time window summed for an isotope pattern: from the start of the spectrum before the one at
// the retention time to the end of the one after it, widened by 1e-6; at either end of the run the
// spectrum itself stands in for the missing neighbour.
struct TimeWindow {
  double start = 0;
  double end = 0;
};
struct SpectrumTimes {
  double start = 0;
  double end = 0;
};
TimeWindow isotopePatternTimeWindow(std::optional<SpectrumTimes> before, SpectrumTimes at,
                                    std::optional<SpectrumTimes> after);

struct AlertTexts {
  std::string messageText;
  std::string informativeText;
};
// The two chromatograms a peptide table shows of a row's peptide.
enum class ChromatogramAction { peptideChromatogram, mzChromatogram };
// The end of a retention time determination: cancelled, done, or its errors (one reason, else
// numbered lines "n : reason\r" of which the sixth is followed by "...").
AlertTexts retentionTimeDeterminationReport(bool cancelled, std::uint64_t processedPeptides,
                                            std::span<const std::string> errors);
std::string numberedErrorList(std::span<const std::string> errors);
// Why a peptide's fragment spectrum cannot be shown: no peptide chosen (sequence none), or the
// peptide has none, its result being linked to no run (which assigns the spectra) or to the run
// linkedRun, none of whose spectra was assigned to it.
AlertTexts missingFragmentSpectrumReport(const std::optional<std::string>& sequence, const std::optional<std::string>& linkedRun);
// The errors of a marker generation (at least one): its reason, else lines "- reason\n" of at most
// six errors with a description, "..." standing for the rest.
AlertTexts markerGenerationErrorReport(std::span<const std::string> errors);

}  // namespace tessivane::PeptideActionRules
