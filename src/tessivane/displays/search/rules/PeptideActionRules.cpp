/*
 * Holds the calculations and message texts behind peptide actions, as functions that keep no state
 * and touch no pane. One part turns m/z, charge and neighbouring spectrum times into the ranges
 * for measuring isotopes; the other turns collected errors and missing data into alert texts.
 */
#include "tessivane/displays/search/rules/PeptideActionRules.h"

#include <algorithm>

#include <fmt/format.h>

#include "numerics/chemistry/PeptideModel.h"

namespace tessivane::PeptideActionRules {
namespace {

// Shared limit of both error lists below.
constexpr std::size_t listedErrors = 6;
constexpr double patternMargin = 0.3;
constexpr double timeSlack = 1e-6;

}  // namespace

// Removes one proton per charge: with a proton mass near 1.007, m/z 501.007 at charge 2 gives
// about 1000. A charge of 0 gives 0.
double peptideMass(double mz, std::int64_t charge) {
  return (mz - PeptideModel::protonMass) * static_cast<double>(charge);
}

// The limit itself still counts as measurable at once.
bool measuresIsotopesAtOnce(std::size_t peptides, std::size_t chromatograms) {
  return peptides * chromatograms <= isotopePairsMeasuredAtOnce;
}

// For m/z 500, charge 2, three isotopes and peak width 0.1, the half extension is 0.1, the range
// about 499.8 to 501.207, and the shown range about 499.378 to 501.629.
IsotopeRange isotopeRange(double mz, std::int64_t charge, std::int64_t isotopes, double peakWidth) {
  // Charges below 1 count as 1, which keeps the divisions below from dividing by zero.
  const double z = static_cast<double>(std::max<std::int64_t>(charge, 1));
  IsotopeRange range;
  // Capped at a third of the isotope spacing used here, so bands of this half width around
  // neighbouring isotopes can't overlap.
  range.halfExtension = std::min(PeptideModel::protonMass / (3.0 * z), peakWidth);
  range.lower = mz - 2.0 * range.halfExtension;
  range.upper = mz + static_cast<double>(isotopes - 1) * PeptideModel::protonMass / z + 2.0 * range.halfExtension;
  const double margin = patternMargin * (range.upper - range.lower);
  range.shownLower = range.lower - margin;
  range.shownUpper = range.upper + margin;
  return range;
}

// A missing or zero charge becomes 1; a negative one passes through unchanged.
std::int64_t isotopeCharge(std::optional<std::int64_t> charge) {
  return charge.value_or(0) == 0 ? 1 : *charge;
}

// Spans from the start of the spectrum before to the end of the one after; a missing neighbour is
// replaced by the spectrum itself. With at 10.0 to 10.2, before starting at 9.5 and no after, the
// window is 9.499999 to 10.200001.
TimeWindow isotopePatternTimeWindow(std::optional<SpectrumTimes> before, SpectrumTimes at,
                                    std::optional<SpectrumTimes> after) {
  return TimeWindow{.start = before.value_or(at).start - timeSlack, .end = after.value_or(at).end + timeSlack};
}

std::string numberedErrorList(std::span<const std::string> errors) {
  std::string list;
  for (std::size_t index = 0; index < errors.size(); ++index) {
    list += fmt::format("{} : {}\r", index + 1, errors[index]);
    if (index + 1 == listedErrors) {
      list += "...";
      break;
    }
  }
  return list;
}

AlertTexts retentionTimeDeterminationReport(bool cancelled, std::uint64_t processedPeptides,
                                            std::span<const std::string> errors) {
  // Cancelling takes precedence, so errors gathered until then are not reported.
  if (cancelled) return {"Retention time determination was cancelled.", {}};
  if (errors.empty()) return {"Retention time determination completed.", fmt::format("{} peptides processed", processedPeptides)};
  if (errors.size() == 1) return {"An error occurred while determining retention times.", "Reason: " + errors.front()};
  return {"Multiple errors occurred while determining retention times.", numberedErrorList(errors)};
}

AlertTexts markerGenerationErrorReport(std::span<const std::string> errors) {
  if (errors.size() == 1) return {"An error occurred during molecular marker generation.", errors.front()};
  std::string lines;
  std::size_t listed = 0;
  for (const std::string& error : errors) {
    // Empty messages take no line but still count in the headline: three errors with one empty
    // give "3 errors" above two lines.
    if (error.empty()) continue;
    // Tested before adding, so the dots appear only when a seventh non-empty message exists.
    if (listed == listedErrors) {
      lines += "...";
      break;
    }
    lines += "- " + error + "\n";
    ++listed;
  }
  return {fmt::format("{} errors occurred during molecular marker generation.", errors.size()), lines};
}

// The missing sequence is handled first, so linkedRun matters only once a peptide is known; its
// absence then selects the explanation about linking.
AlertTexts missingFragmentSpectrumReport(const std::optional<std::string>& sequence, const std::optional<std::string>& linkedRun) {
  if (!sequence) return {"No fragment spectrum can be shown.", "Click the row of a peptide first."};
  AlertTexts texts{fmt::format("The peptide \"{}\" has no fragment spectrum.", *sequence), {}};
  if (!linkedRun)
    texts.informativeText =
        "Its database search result is not linked to a chromatogram. Fragment spectra are assigned to the peptides when "
        "the search result is dropped onto the chromatogram it was searched from, whose \"Raw File Name\" it must "
        "bear.";
  else
    texts.informativeText =
        fmt::format("None of the fragment spectra of the chromatogram \"{}\" was assigned to it when the search result "
                    "was linked to the chromatogram.",
                    *linkedRun);
  return texts;
}

}  // namespace tessivane::PeptideActionRules
