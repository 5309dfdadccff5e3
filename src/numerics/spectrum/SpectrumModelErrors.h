// SpectrumModelErrors - the errors of the spectrum model, its mass calibration and its fits.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorDomains.h"
#include "numerics/ErrorCodes.h"
#include "platform/core/Error.h"

namespace tessivane {

// Pairs numeric error codes with the message texts used for failures of calibration, peak fitting
// and the standard model. Each code is looked up by a string name in NumericsErrorCodes while
// compiling, so the number hangs on that string and not on the enumerator's name. A caller passes
// a code and a text separately to spectrumModelError, and nothing here ties the two together.
enum class SpectrumModelErrorCode : std::int64_t {
  noSpectraToCalibrate = NumericsErrorCodes::code("noSpectraToCalibrate"),
  calibrationPointNotPositive = NumericsErrorCodes::code("calibrationPointNotPositive"),
  calibrationPoints = NumericsErrorCodes::code("calibrationPoints"),
  // The looked-up name differs from the enumerator here and in centerShifting, so renaming an
  // enumerator leaves its number alone, while editing the string does not.
  fitAllocation = NumericsErrorCodes::code("fitNotMade"),
  centerShifting = NumericsErrorCodes::code("centerShiftNotConverged"),
  standardModel = NumericsErrorCodes::code("standardModel"),
  noPeakDescription = NumericsErrorCodes::code("noPeakDescription"),
};

// An error of the domain "Tessivane_Error" made by the system's error function.
Error spectrumModelError(SpectrumModelErrorCode code, std::string_view message);

// Texts of the errors above.
namespace spectrumModelMessages {
// The two carriage returns set the general heading apart from the specific reason; the other
// calibration texts follow the same layout.
inline constexpr std::string_view noSpectraToCalibrate =
    "Error when calibrating the spectra.\r\rNo spectra to calibrate assigned.";
inline constexpr std::string_view noCalibrationPoints =
    "Error when calibrating the spectra.\r\rNo calibration points submitted.";
inline constexpr std::string_view calibrationPointNotPositive =
    "Error when calibrating the spectra.\r\rThe m/z values of the calibration points must be larger than 0.";
inline constexpr std::string_view calibrationPointsNotDifferent =
    "Error when calibrating the spectra.\r\rThe m/z values of the calibration points must be all different.";
inline constexpr std::string_view calibrationPointsTooSimilar =
    "Error when calibrating the spectra.\r\rThe m/z values of the calibration points are too similar.";
inline constexpr std::string_view fitCoefficientCount =
    "Error in allocating objects for fitting functions. The number of function coefficients must be greater than 0.";
// Sent with the code fitAllocation when a peak-shape fit finds no usable point, so that code alone
// does not tell which of the fitting problems occurred.
inline constexpr std::string_view noNonZeroPoints =
    "Error in fitting the peak shape. The data hold no point of non-zero intensity.";
inline constexpr std::string_view centerShifting = "Center shifting did not converge.";
inline constexpr std::string_view standardModelGeneration =
    "Fatal error when trying to generate a standard spectrum model.";
inline constexpr std::string_view standardModelUse = "Fatal error when trying to use a standard spectrum model.";
inline constexpr std::string_view noPeakDescription = "No mass spectrum peak description found";
}  // namespace spectrumModelMessages

}  // namespace tessivane
