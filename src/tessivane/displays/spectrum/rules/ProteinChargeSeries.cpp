/*
 * Groups ions into series that agree on one protein mass, then formats the result as styled text
 * and places a panel for it. search repeatedly seeds a mass from the closest pair of ions, gathers
 * the ions consistent with it and removes them from the pool. It expects the ascending, distinct
 * ions that distinctIons produces. reportRuns turns a Search into runs, reportText joins them, and
 * reportPanelFrame works from the measured size of the text.
 */
#include "tessivane/displays/spectrum/rules/ProteinChargeSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/NumberFormatter.h"

namespace tessivane::ProteinChargeSeries {

namespace {

// The largest single-precision value: where the running minima and the distinct walk begin.
constexpr double largestFloat = std::numeric_limits<float>::max();
// Charges beyond this are no charges of an ion; the rounding would no longer be exact.
constexpr double largestCharge = 1.0e15;

// A width of zero would make the tolerance zero, and the strict comparison in collectSeries would
// then reject every ion.
double usableWidth(double width) { return std::isfinite(width) && width > 0.0 ? width : defaultPeakWidth; }

// The index of the right ion of the closest neighbouring pair; the lowest such index on ties.
std::size_t seedIndex(const std::vector<XYPoint>& ions) {
  double smallest = largestFloat;
  std::size_t seed = 1;
  for (std::size_t i = 1; i < ions.size(); ++i) {
    const double difference = ions[i].x - ions[i - 1].x;
    if (difference < smallest) {
      smallest = difference;
      seed = i;
    }
  }
  return seed;
}

// The series that the seed pair at seed - 1 and seed starts among ions; fewer than two ions when none.
Series collectSeries(const std::vector<XYPoint>& ions, std::size_t seed, const PeakWidth& widthAt) {
  // Neighbouring ions are taken as charges z + 1 and z of one mass, so (z + 1) * lower = z *
  // upper, which gives the mass below. With lower 1000 and upper 1250 it is 1250000 / 250 = 5000,
  // for charges 5 and 4.
  const double lower = ions[seed - 1].x - protonMass;
  const double upper = ions[seed].x - protonMass;
  double mass = lower * upper / (upper - lower);
  Series series;
  double accepted = 0.0;
  for (const XYPoint& ion : ions) {
    const double charge = chargeOf(mass, ion.x);
    // chargeOf answers 0 when the mass fits no usable charge at this m/z.
    if (charge < 1.0) continue;
    const double implied = charge * (ion.x - protonMass);
    // An error in m/z is multiplied by the charge when it becomes a mass, so the tolerance grows
    // with the charge. The negated form also rejects a NaN.
    if (!(std::abs(implied - mass) < toleranceInPeakWidths * charge * usableWidth(widthAt(ion.x)))) continue;
    series.ions.push_back(ion);
    // Running mean of the implied masses. The first accepted ion has no weight against it and
    // replaces the seed estimate; after 5000, an ion implying 5004 moves the mean to 5002. Later
    // ions are tested against the moved mean, so their order matters.
    mass = (mass * accepted + implied) / (accepted + 1.0);
    accepted += 1.0;
  }
  // Two ions are the least for a series, and the divisor accepted - 1 below would be zero with
  // one.
  if (series.ions.size() < 2) return series;
  // A second pass is needed because the deviations refer to the final mean, which was not known
  // while ions were being accepted.
  double squares = 0.0;
  for (const XYPoint& ion : series.ions) {
    const double difference = chargeOf(mass, ion.x) * (ion.x - protonMass) - mass;
    squares += difference * difference;
  }
  series.mass = static_cast<float>(mass);
  series.standardDeviation = std::sqrt(static_cast<float>(squares / (accepted - 1.0)));
  return series;
}

void removeIons(std::vector<XYPoint>& ions, const std::vector<XYPoint>& taken) {
  std::erase_if(ions, [&](const XYPoint& ion) {
    // Exact comparison works because the taken ions are unchanged copies of those in the list.
    return std::any_of(taken.begin(), taken.end(), [&](const XYPoint& used) { return used.x == ion.x; });
  });
}

std::string formatted(const NumberFormatter& formatter, double value) { return formatter.stringFromNumber(value); }

double asFloat(double value) { return static_cast<double>(static_cast<float>(value)); }

// Moves an edge so that the panel fits between 10 and extent - 10 (centred when it only overhangs).
void fitEdge(double& origin, double& size, double extent) {
  if (origin + size <= extent - screenMargin) return;
  if (size > extent - screenMargin) {
    size = extent - screenMargin;
    origin = screenMargin / 2.0;
  } else {
    // A panel of size 200 at 900 on an extent of 1000 is centred at 400, not just pushed back to
    // the edge.
    origin = (extent - size) / 2.0;
  }
}

}  // namespace

std::vector<XYPoint> distinctIons(std::vector<XYPoint> ions) {
  // The stable sort makes the first given of several ions with the same x the one that is kept.
  std::stable_sort(ions.begin(), ions.end(), [](const XYPoint& a, const XYPoint& b) { return a.x < b.x; });
  std::vector<XYPoint> kept;
  double last = -largestFloat;
  for (const XYPoint& ion : ions) {
    if (ion.x == last) continue;
    kept.push_back(ion);
    last = ion.x;
  }
  return kept;
}

// A mass of 5000 at 1250 above the proton mass gives charge 4. An m/z equal to the proton mass
// divides by zero, and the finite check turns that into 0.
double chargeOf(double mass, double mz) {
  const double charge = std::round(mass / (mz - protonMass));
  return std::isfinite(charge) && charge > 0.0 && charge < largestCharge ? charge : 0.0;
}

Search search(const std::vector<XYPoint>& ions, const PeakWidth& widthAt) {
  Search found;
  std::vector<XYPoint> left = ions;
  // Each round removes at least two ions or leaves the loop, so the search ends. The first seed
  // pair without a series stops it, and all ions still in the pool become unassigned.
  while (left.size() >= 2) {
    Series series = collectSeries(left, seedIndex(left), widthAt);
    if (series.ions.size() < 2) break;
    removeIons(left, series.ions);
    found.series.push_back(std::move(series));
  }
  found.unassigned = std::move(left);
  return found;
}

std::vector<ReportRun> reportRuns(const Search& search, const NumberFormatter& formatter) {
  std::vector<ReportRun> runs{{"Protein Mass Calculation\r", ReportTextStyle::title}};
  for (std::size_t index = 0; index < search.series.size(); ++index) {
    const Series& series = search.series[index];
    if (index > 0) runs.push_back({"\r\r", ReportTextStyle::table});
    runs.push_back({"Protein Mass: " + formatted(formatter, series.mass) + " Da , Standard Deviation: " +
                        formatted(formatter, series.standardDeviation) + " Da",
                    ReportTextStyle::text});
    for (const XYPoint& ion : series.ions) {
      // The charge is derived again from the final mass, since the series stores its ions without
      // charges.
      const double charge = chargeOf(series.mass, ion.x);
      runs.push_back({"\r\tm/z: \t" + formatted(formatter, asFloat(ion.x)) + "\tcharge state: " +
                          std::to_string(static_cast<long long>(charge)) + "\t\u2206m: \t" +
                          formatted(formatter, asFloat(series.mass - charge * (ion.x - protonMass))),
                      ReportTextStyle::table});
    }
  }
  if (search.series.empty()) runs.push_back({"No consistent protein mass could be calculated.\r", ReportTextStyle::table});
  if (search.unassigned.empty()) return runs;
  if (!search.series.empty()) runs.push_back({"\r\r", ReportTextStyle::table});
  runs.push_back({"Unassigned ions: ", ReportTextStyle::text});
  for (const XYPoint& ion : search.unassigned)
    runs.push_back({"\r\tm/z: \t" + formatted(formatter, ion.x), ReportTextStyle::table});
  return runs;
}

std::string reportText(const std::vector<ReportRun>& runs) {
  std::string text;
  for (const ReportRun& run : runs) text += run.text;
  return text;
}

PanelFrame reportPanelFrame(double textWidth, double textHeight, const PanelFrame& windowFrame, double screenWidth,
                            double screenHeight) {
  PanelFrame frame{.x = 0.0, .y = 0.0, .width = textWidth + panelExtraWidth, .height = textHeight + panelExtraHeight};
  // Without a window the panel is centred on the screen, not about its corner.
  const bool hasWindow = windowFrame.width > 0.0 && windowFrame.height > 0.0;
  const PanelFrame centre = hasWindow ? windowFrame : PanelFrame{0.0, 0.0, screenWidth, screenHeight};
  // Centring can leave the panel reaching beyond the screen, so fitEdge runs afterwards on each
  // axis and may also reduce the size.
  frame.x = centre.x + (centre.width - frame.width) / 2.0;
  frame.y = centre.y + (centre.height - frame.height) / 2.0;
  fitEdge(frame.x, frame.width, screenWidth);
  fitEdge(frame.y, frame.height, screenHeight);
  return frame;
}

}  // namespace tessivane::ProteinChargeSeries
