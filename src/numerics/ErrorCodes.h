// ErrorCodes - the codes of the errors of the numerical models: spectrum models, their calibration
// and fits, peptide models, peak shapes and widths, splines: one row per failure with its domain,
// code, name and meaning. The classes take their code constants from here by name. Rows marked
// severalFailures share their code with another failure of the domain: the application and the
// services already tell those failures apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"
#include "numerics/NumericalError.h"

namespace tessivane {

struct NumericsErrorCodes {
  static constexpr ErrorCodeRow rows[] = {
      {numericalRecipesErrorDomain, 1, "numericalRoutineFailed",
       "a numerical routine met input it cannot work with (an empty message reads \"Numerical Recipes Error\")"},
      {rawforgeErrorDomain, 27, "separationNotCharacterized",
       "the chromatographic separation of a run could not be characterised"},
      {tessivaneErrorDomain, 68, "noSpectraToCalibrate", "a mass calibration without spectra to calibrate"},
      {tessivaneErrorDomain, 69, "calibrationPointNotPositive", "a calibration point whose m/z is not above 0"},
      {tessivaneErrorDomain, 70, "calibrationPoints", "calibration points missing, not all different or too similar"},
      {tessivaneErrorDomain, 78, "residueSequence", "a residue sequence holds a residue that is not defined"},
      {tessivaneErrorDomain, 88, "splineTooFewPoints", "a spline interpolation over fewer than two distinct x values"},
      {tessivaneErrorDomain, 90, "isotopeDistributionNotModelled",
       "the isotopic distribution of a peptide could not be modelled"},
      {tessivaneErrorDomain, 91, "chargeStateNotDetermined",
       "the charge state of a centroided peak could not be determined"},
      {tessivaneErrorDomain, 92, "fitNotMade",
       "a fit could not be set up or run: its work objects, the peak shape model, a centre shift"},
      {tessivaneErrorDomain, 93, "centerShiftNotConverged", "a centre shift of a spectrum model did not converge"},
      {tessivaneErrorDomain, 95, "standardModel", "a standard spectrum model could not be made or used",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 103, "peakShapeNotModelled", "the shape of a chromatographic peak could not be modelled",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 171, "peakWidthNotDetermined", "a peak width could not be determined from the points"},
      {tessivaneErrorDomain, 180, "noPeakDescription", "no mass spectrum peak description found"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

static_assert(errorCodeNamesAreUnique(NumericsErrorCodes::rows) && errorCodesAreConsistent(NumericsErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
