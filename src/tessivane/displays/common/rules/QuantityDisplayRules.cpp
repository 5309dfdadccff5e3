/*
 * Computes the numbers and labels used to show where a peptide's quantity was measured. Charges
 * pass through countedCharge before they divide a mass, and missing or NaN inputs are replaced
 * where a function allows for them. The functions share no state and depend only on their
 * arguments and the header's constants, so they can be called in any order.
 */
#include "tessivane/displays/common/rules/QuantityDisplayRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessivane {

std::int64_t requestedQuantificationType(std::int64_t storedType, bool changing, bool quantifyByPeakMatching) {
  if (!changing) return storedType;
  switch (storedType) {
    case 0: return quantifyByPeakMatching ? 2 : 1;
    case 1: return 2;
    case 2: return 1;
    default: return storedType;
  }
}

// Zero, negative and missing charges become 1, which keeps the divisions below from dividing by
// zero or flipping the sign.
std::int64_t countedCharge(std::optional<std::int64_t> charge) { return charge && *charge >= 1 ? *charge : 1; }

double groupPeptideMz(double monoisotopicMass, std::optional<std::int64_t> charge) {
  // The proton is added after the division: mass 1000 with charge 2 gives 500 + 1.007276, about
  // 501.007.
  return monoisotopicMass / static_cast<double>(countedCharge(charge)) + quantityDisplayProtonMass;
}

double mzShiftOfPartner(double massShift, std::optional<std::int64_t> charge) {
  return massShift / static_cast<double>(countedCharge(charge));
}

QuantificationPlace quantificationPlace(std::optional<double> storedMz, std::optional<double> storedTime,
                                        double peptideMz, double mzShift, double peptideRetentionTime) {
  const double mz = storedMz.value_or(0.0);
  const double time = storedTime.value_or(0.0);
  // The pair is replaced as a whole, so a stored m/z of 500 with time 0 is dropped too and the two
  // never come from different sources.
  if (mz == 0.0 || time == 0.0) return {peptideMz + mzShift, peptideRetentionTime};
  return {mz, time};
}

double bandHalfHeight(std::optional<double> yMin, std::optional<double> yMax) {
  const auto magnitude = [](std::optional<double> value) {
    // NaN is filtered out before std::max, whose result with a NaN would depend on the order of
    // the arguments.
    return value && !std::isnan(*value) ? std::fabs(*value) : 0.0;
  };
  return std::max(magnitude(yMin), magnitude(yMax));
}

DataBand feedbackBand(double x, double width, double halfHeight) {
  return {x, -2.0 * halfHeight, width, 4.0 * halfHeight};
}

std::string quantitativeTraceFileStem(double start, double width) {
  // Start 10 and width 0.5 have their centre at 10.25, which gives 1025.
  const double hundredths = std::round((start + 0.5 * width) * 100.0);
  // The number is a 32-bit integer; a centre beyond its range is clamped rather than undefined.
  const double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // NaN is turned into 0 first, because clamping does not bring it into range and converting it to
  // an integer is undefined.
  const auto clamped = static_cast<std::int32_t>(std::isnan(hundredths) ? 0.0 : std::clamp(hundredths, -limit, limit));
  return fmt::format("massChromatogram-{}", clamped);
}

std::string quantitativeTraceSelectionInfo(double start, double width) {
  return fmt::format("{:.2f}\u00B1{:.2f}", start + 0.5 * width, 0.5 * width);
}

std::string multipleIsotopeTraceName(std::int64_t charge, std::int64_t numberOfIsotopes) {
  return fmt::format("Peptide Chrom. Charge: {}, {} Isotopes", charge, numberOfIsotopes);
}

MzWindow referencePeakWindow(double mz, double partnerMz) {
  // Taking the minimum and maximum lets the partner lie on either side: 500 and 504 give 497.5 to
  // 506.5 in both orders.
  return {std::min(mz, partnerMz) - referencePeakWindowMargin, std::max(mz, partnerMz) + referencePeakWindowMargin};
}

}  // namespace tessivane
