/*
 * Turns projected neutral masses into bars on the m/z axis and into legend lines with their places
 * in the plot. proteinMassMarks works out which charges of a mass land in the shown range and
 * walks them upwards, so m/z falls as it goes. The legend functions are independent of the marks:
 * one writes the texts, the other stacks labels from measured widths. Both loops over masses skip
 * unusable ones but keep the original index, which ties a bar and a text to the same mass.
 */
#include "tessivane/displays/spectrum/rules/ProteinMassMarks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "numerics/chemistry/PeptideModel.h"
#include "platform/text/NumberFormatter.h"

namespace tessivane {

namespace {

constexpr double proton = PeptideModel::protonMass;

// The charges from ceil(M / (toX - p)) to floor(M / (fromX - p)), cut to 1 ... highestMarkedCharge.
std::pair<double, double> chargeRange(double mass, double fromX, double toX) {
  // m/z falls as charge rises, so the upper end of the range gives the lowest charge. For mass
  // 10000 in 1000 to 2000, 10000 / 1998.99 = 5.003 gives 6 and 10000 / 998.99 = 10.01 gives 10.
  // When no charge fits, lowest exceeds highest and the caller's loop does not run.
  const double lowest = std::max(1.0, std::ceil(mass / (toX - proton)));
  const double highest = std::min(static_cast<double>(highestMarkedCharge), std::floor(mass / (fromX - proton)));
  return {lowest, highest};
}

}  // namespace

std::vector<ProteinMassMark> proteinMassMarks(const std::vector<ProjectedMass>& masses, double fromX, double toX,
                                              double minimumSpacing) {
  std::vector<ProteinMassMark> marks;
  // The negated comparisons also turn away NaN. A fromX above the proton mass keeps both divisors
  // in chargeRange positive.
  if (!(fromX <= toX) || !(fromX > proton) || !std::isfinite(toX)) return marks;
  for (std::size_t index = 0; index < masses.size(); ++index) {
    const double mass = static_cast<float>(masses[index].mass);
    if (!(mass > 0.0) || !std::isfinite(mass)) continue;
    const auto [lowest, highest] = chargeRange(mass, fromX, toX);
    std::optional<double> previous;
    for (double charge = lowest; charge <= highest; charge += 1.0) {
      const double mz = mass / charge + proton;
      // Charges z and z + 1 lie M / (z(z + 1)) apart, which shrinks as z grows, so the loop can
      // stop here instead of skipping. The first charge in range has no predecessor and is always
      // marked.
      if (previous && *previous - mz < minimumSpacing) break;  // only closer from here on
      marks.push_back(ProteinMassMark{.massIndex = index, .charge = static_cast<int>(charge), .mz = mz});
      previous = mz;
    }
  }
  return marks;
}

std::vector<ProteinMassLegendText> proteinMassLegendTexts(const std::vector<ProjectedMass>& masses,
                                                          NumberFormatter formatter, int fractionDigits) {
  std::vector<ProteinMassLegendText> texts;
  for (std::size_t index = 0; index < masses.size(); ++index) {
    const auto mass = static_cast<float>(masses[index].mass);
    // A deviation that is not finite counts as none, so the mass still gets its line.
    const float deviation = std::isfinite(masses[index].standardDeviation) ? static_cast<float>(masses[index].standardDeviation) : 0.0F;
    if (!(mass > 0.0F) || !std::isfinite(mass)) continue;
    std::string massText;
    std::optional<std::string> deviationText;
    if (deviation > 0.0F) {
      // The decimal place of the deviation's first significant digit: 12.3 gives 1, 0.034 gives
      // -2.
      const float exponent = std::floor(std::log10(deviation));
      if (exponent >= 0.0F) {
        formatter.setMaximumFractionDigits(0);
        formatter.setUsesSignificantDigits(true);
        formatter.setMaximumSignificantDigits(1);
        deviationText = formatter.stringFromNumber(deviation);
        const float magnitude = std::ceil(std::log10(mass));
        // Mass 16951.5 with deviation 12.3 has magnitude 5 and exponent 1, so four significant
        // digits show 16950 beside 10. A deviation as large as the mass leaves the one digit set
        // above.
        if (exponent + 1.0F < magnitude) formatter.setMaximumSignificantDigits(static_cast<int>(magnitude - exponent));
        massText = formatter.stringFromNumber(mass);
        formatter.setMaximumFractionDigits(fractionDigits);
      } else {
        // Deviation 0.034 allows two fraction digits; a fractionDigits that is already 2 or lower
        // stays in force.
        const int shown = static_cast<int>(-exponent);
        const bool narrower = fractionDigits > shown;
        if (narrower) formatter.setMaximumFractionDigits(shown);
        deviationText = formatter.stringFromNumber(deviation);
        massText = formatter.stringFromNumber(mass);
        if (narrower) formatter.setMaximumFractionDigits(fractionDigits);
      }
    } else {
      massText = formatter.stringFromNumber(mass);
    }
    std::string text = "Protein mass: " + massText;
    if (deviationText) text += " \u00b1 " + *deviationText;
    texts.push_back({index, text + " Da"});
  }
  return texts;
}

std::vector<Point> proteinMassLegendPositions(const std::vector<double>& widths, double lastHeight, double barWidth,
                                              double lineGap, const Rect& shown) {
  std::vector<Point> positions;
  if (widths.empty()) return positions;
  const double widest = *std::max_element(widths.begin(), widths.end());
  // The labels share one x, so the widest decides it; labels too wide for the plot start at its
  // left edge.
  const double x = std::max(shown.x, shown.maxX() - widest - barWidth);
  for (std::size_t line = 0; line < widths.size(); ++line)
    positions.push_back(
        Point{x, std::max(shown.y, shown.maxY() - lastHeight - static_cast<double>(line) * (lastHeight + lineGap))});
  return positions;
}

}  // namespace tessivane
