// ProteinChargeSeries - the neutral mass of an intact protein from the peaks of its multiply charged
// ions, which lie at m/z = M / z + proton mass.
//
// The search takes the two ions closest in m/z as neighbouring charges (z + 1 and z) and the mass
// that makes them so; every ion whose mass at its nearest charge lies within 50 charge-weighted peak
// widths of the mean so far joins the series and moves the mean. A series of two or more ions gives
// its mass and the standard deviation of the masses its ions imply; its ions leave the list and the
// rest is searched again, until a pass finds no series. The ions left over are unassigned.
//
// Masses and deviations are kept in single precision, as the panes store and show them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class NumberFormatter;

namespace ProteinChargeSeries {

constexpr double protonMass = 1.007276466812;
// The peak width taken where the spectrum gives none.
constexpr double defaultPeakWidth = 0.1;
constexpr double toleranceInPeakWidths = 50.0;

struct Series {
  float mass = 0.0F;
  float standardDeviation = 0.0F;
  std::vector<XYPoint> ions;  // ascending m/z
};

struct Search {
  std::vector<Series> series;  // in the order found
  std::vector<XYPoint> unassigned;
};

// The ions by ascending m/z, each m/z once (the first of equal ones kept).
std::vector<XYPoint> distinctIons(std::vector<XYPoint> ions);

// M / (mz - proton mass) rounded to the nearest whole number, halves away from zero; 0 where that is
// not a positive finite charge (an m/z at or below the proton mass, a mass of 0 or less).
double chargeOf(double mass, double mz);

// The width in m/z of the peak at an m/z; values of 0 or less, or not a number, count as the default.
using PeakWidth = std::function<double(double mz)>;

// The series among ions (ascending, distinct m/z); fewer than two ions find none and leave them all
// unassigned.
Search search(const std::vector<XYPoint>& ions, const PeakWidth& widthAt);

// ---- The report of a search, as styled runs of text ("\r" ends a line, "\t" moves to a tab stop)
enum class ReportTextStyle { title, text, table };
struct ReportRun {
  std::string text;
  ReportTextStyle style = ReportTextStyle::text;
  friend bool operator==(const ReportRun&, const ReportRun&) = default;
};
// The title, each series with its ions (m/z, charge at the series' mass, mass difference) and the
// unassigned ions; numbers by formatter.
std::vector<ReportRun> reportRuns(const Search& search, const NumberFormatter& formatter);
// The whole text of the runs.
std::string reportText(const std::vector<ReportRun>& runs);

// ---- Where the report panel stands, in screen points with y down
struct PanelFrame {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const PanelFrame&, const PanelFrame&) = default;
};
constexpr double panelExtraWidth = 25.0;
constexpr double panelExtraHeight = 34.0;
constexpr double screenMargin = 20.0;
// The text's size grown by the panel's margins, centred on the window's frame (on the screen without
// a window), then kept on a screen
// of screenWidth x screenHeight: too wide (tall) a panel shrinks to the screen less 20 at x (y) = 10,
// one that only overhangs is centred on the screen.
PanelFrame reportPanelFrame(double textWidth, double textHeight, const PanelFrame& windowFrame, double screenWidth,
                            double screenHeight);

}  // namespace ProteinChargeSeries
}  // namespace tessivane
