// ProteinMassMarks - where the projected protein masses of a spectrum pane show: for a neutral mass
// M, a bar at the m/z M / z + proton mass of every charge z whose m/z lies in the shown x range, and
// a legend of one label per mass ("Protein mass: M ± s Da") at the upper right of the plot.
//
// The bars are bounded: towards the proton mass the m/z of successive charges crowd ever closer, so
// a mass's bars stop where the next would stand closer than a given spacing (one device pixel) to
// the one before, and no charge beyond highestMarkedCharge is marked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class NumberFormatter;

struct ProteinMassMark {
  std::size_t massIndex = 0;  // which of the projected masses
  int charge = 0;
  double mz = 0.0;
  friend bool operator==(const ProteinMassMark&, const ProteinMassMark&) = default;
};

struct ProjectedMass {
  double mass = 0.0;
  double standardDeviation = 0.0;
};

constexpr int highestMarkedCharge = 500;

// The marks of the masses above 0 (read in single precision) whose m/z lie in [fromX, toX], by mass,
// then by ascending charge; none when fromX is at or below the proton mass. minimumSpacing: the
// smallest m/z distance between a mass's neighbouring bars.
std::vector<ProteinMassMark> proteinMassMarks(const std::vector<ProjectedMass>& masses, double fromX, double toX,
                                              double minimumSpacing);

struct ProteinMassLegendText {
  std::size_t massIndex = 0;
  std::string text;
  friend bool operator==(const ProteinMassLegendText&, const ProteinMassLegendText&) = default;
};

// The legend's texts of the masses above 0. The deviation is shown to its first significant digit
// and the mass to the digit the deviation reaches; a mass without deviation has none ("± s"
// omitted). formatter: the x value formatter, fractionDigits its maximum fraction digits; the digit
// settings carry over from one mass to the next as the formatter is shared.
std::vector<ProteinMassLegendText> proteinMassLegendTexts(const std::vector<ProjectedMass>& masses,
                                                          NumberFormatter formatter, int fractionDigits);

// The data positions (lower left) of the legend's labels of widths and lastHeight (the data height of
// the last label) in the data area shown: right-aligned a bar width barWidth in from the right edge,
// the first touching the top, each next lineGap lower than a label height; none below the bottom.
std::vector<Point> proteinMassLegendPositions(const std::vector<double>& widths, double lastHeight, double barWidth,
                                              double lineGap, const Rect& shown);

}  // namespace tessivane
