// QuantityDisplayRules - the arithmetic behind showing where a peptide's quantity comes from: which
// quantification a click asks for, at which m/z and time, how the quantitative ion chromatogram is
// named, where the shaded band of the integrated range lies, and which m/z window shows a peak
// compared with its reference partner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessivane {

inline constexpr double quantityDisplayProtonMass = 1.007276466812;
// The m/z margin on either side of the two compared peaks of a relative peak height.
inline constexpr double referencePeakWindowMargin = 2.5;
// The fraction of the quantity determination range at which the compared spectrum is taken.
inline constexpr double referencePeakSpectrumFraction = 0.333;

// The quantification a click asks for: stored type as it is, or with a changing click 1 and 2
// swap and type 0 becomes the mode the default does not choose (2 when "quantifyByPeakMatching"
// is set, else 1); other types stay.
std::int64_t requestedQuantificationType(std::int64_t storedType, bool changing, bool quantifyByPeakMatching);

// The charge a peptide counts with: its charge when at least 1, else 1.
std::int64_t countedCharge(std::optional<std::int64_t> charge);
// The m/z of a protein group's peptide: its neutral monoisotopic mass over the counted charge, plus
// a proton.
double groupPeptideMz(double monoisotopicMass, std::optional<std::int64_t> charge);
// The m/z shift of the reference partner: the mass shift over the counted charge.
double mzShiftOfPartner(double massShift, std::optional<std::int64_t> charge);

// Where the peptide is quantified: the stored m/z and time, unless either is 0 (or missing), then
// the peptide's m/z shifted by the partner's m/z shift and its retention time.
struct QuantificationPlace {
  double mz = 0.0;
  double time = 0.0;
  friend bool operator==(const QuantificationPlace&, const QuantificationPlace&) = default;
};
QuantificationPlace quantificationPlace(std::optional<double> storedMz, std::optional<double> storedTime,
                                        double peptideMz, double mzShift, double peptideRetentionTime);

// A rectangle in data coordinates.
struct DataBand {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const DataBand&, const DataBand&) = default;
};
// The half height of a band over a trace: the larger of |yMin| and |yMax|; a value that is no
// number (or missing) does not count.
double bandHalfHeight(std::optional<double> yMin, std::optional<double> yMax);
// The band over [x, x + width] reaching from -2h to +2h.
DataBand feedbackBand(double x, double width, double halfHeight);

// The name stem of a quantitative ion chromatogram's file: "massChromatogram-" and the range's
// centre in hundredths, rounded; and its selection info, centre and half width to two decimals.
std::string quantitativeTraceFileStem(double start, double width);
std::string quantitativeTraceSelectionInfo(double start, double width);
// The name of a trace quantified over several isotopes.
std::string multipleIsotopeTraceName(std::int64_t charge, std::int64_t numberOfIsotopes);

// The m/z window that shows a peak and its reference partner: 2.5 beyond either.
struct MzWindow {
  double from = 0.0;
  double to = 0.0;
  friend bool operator==(const MzWindow&, const MzWindow&) = default;
};
MzWindow referencePeakWindow(double mz, double partnerMz);

}  // namespace tessivane
