// MarkerFragmentConfirmation - which theoretical fragment ions of a peptide a centroided fragment
// spectrum confirms, for the conversion of identified peptides into molecular markers.
//
// The conversion type chooses the ions tested: the y ions alone or the y and b ions, each list
// either whole or from its first ion above the precursor (or one position after or before it).
// Singly charged ions are confirmed by a peak strictly within one peak width whose intensity
// exceeds the relative threshold; an ion at a charge from 2 up to one below the precursor's also
// needs its next isotope peak within half a peak width. The answer holds the theoretical m/z
// values (never the measured ones) in the order they were confirmed: charge 1 with the y then the
// b ions, then charge 2 likewise, and so on; a y and a b ion that coincide are both kept.
//
// A confirmation changes nothing; one object may serve any number of threads at once as long as
// its peak width function may.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

// The singly charged m/z values of a peptide's y and b ions, each list ascending.
struct TheoreticalFragmentIons {
  std::vector<double> yIons;
  std::vector<double> bIons;
};

class MarkerFragmentConfirmation {
public:
  static constexpr double protonMass = 1.007276466812;
  // The isotope peak of a multiply charged fragment lies within this part of the peak width.
  static constexpr double isotopeWidthFactor = 0.5;
  // Conversion types 0 to 7; any other confirms nothing.
  static constexpr std::int64_t numberOfConversionTypes = 8;

  // The m/z tolerance at an m/z: the peak width of the fragment spectra there.
  using PeakWidthFunction = std::function<double(double mz)>;

  // relativeIntensityThreshold: the fraction of the most intense point that a matching point must
  // exceed; 0 or less: none. Requires: peakWidthAt is callable.
  MarkerFragmentConfirmation(std::int64_t typeOfConversion, double relativeIntensityThreshold,
                             PeakWidthFunction peakWidthAt);

  // The confirmed values for the peptide's ions among points (ascending in m/z, x = m/z, y =
  // intensity), for a precursor of charge precursorCharge (below 1: 1) at precursorMZ (at or
  // below 0: nothing is confirmed).
  std::vector<double> confirmedFragmentValues(const TheoreticalFragmentIons& ions, std::span<const XYPoint> points,
                                              std::int64_t precursorCharge, double precursorMZ) const;

  // The first position of an ascending list of singly charged values whose neutral mass (the value
  // minus a proton) lies above the precursor m/z; the list's length when none does.
  static std::size_t firstPositionAbovePrecursor(std::span<const double> singlyChargedValues, double precursorMZ);

private:
  struct ListStarts {
    std::size_t y = 0;
    std::size_t b = 0;
  };
  ListStarts startsFor(const TheoreticalFragmentIons& ions, double precursorMZ) const;
  // The position of the most intense point strictly within width of mz that exceeds threshold (of
  // equals the first met); points.size() for none.
  static std::size_t mostIntenseMatch(std::span<const XYPoint> points, double mz, double width, double threshold);
  static bool hasIsotopePeak(std::span<const XYPoint> points, std::size_t from, double mz, double width);

  std::int64_t typeOfConversion_;
  double relativeIntensityThreshold_;
  PeakWidthFunction peakWidthAt_;
};

}  // namespace tessivane
