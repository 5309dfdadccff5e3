// MassCalibration - one- and two-point recalibration of linear and quadratic m/z axes.
#include "numerics/spectrum/MassCalibration.h"

#include <cmath>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumModelErrors.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Encoding and decoding share these keys, so changing one makes archives written with the old key
// fail to decode. The error texts in initWithCoder spell the names out and have to be changed
// along with them.
constexpr std::string_view calibrationPointsKey = "calibrationPoints";
constexpr std::string_view selectedMZKey = "selectedMZ";
constexpr std::string_view desiredMZKey = "desiredMZ";

Error calibrationError(SpectrumModelErrorCode code, std::string_view message) {
  return spectrumModelError(code, message);
}

// Changes c in place and expects one or two points that passed checkPoints. One point scales the
// whole axis about zero. Two points give a new slope and offset: with 100 to 101 and 200 to 203, g
// is 102 / 100 = 1.02, and an offset of 0 becomes 101 - 100 * 1.02 = -1, so 200 lands on 204 - 1 =
// 203.
void calibrateLinear(std::vector<double>& c, const std::vector<CalibrationPoint>& points) {
  if (points.size() == 1) {
    const double f = points[0].desiredMZ / points[0].selectedMZ;
    c[0] *= f;
    c[1] *= f;
    return;
  }
  const CalibrationPoint& p1 = points[0];
  const CalibrationPoint& p2 = points[1];
  // checkPoints has refused equal selected values, which would make this divisor zero, and equal
  // desired values, which would flatten the axis to a slope of zero.
  const double g = (p2.desiredMZ - p1.desiredMZ) / (p2.selectedMZ - p1.selectedMZ);
  c[1] *= g;
  // The c[0] on the right is still the old offset; the first point is the fixed point that the
  // rescaled axis is laid through.
  c[0] = p1.desiredMZ - (p1.selectedMZ - c[0]) * g;
}

// On the quadratic axis the grid is linear in the square root of m/z.
Expected<void> calibrateQuadratic(std::vector<double>& c, const std::vector<CalibrationPoint>& points) {
  if (points.size() == 1) {
    // Both coefficients describe the square root of m/z, so the factor is a root too. Moving 100
    // to 121 gives f = 1.1, which takes the root from 10 to 11.
    const double f = std::sqrt(points[0].desiredMZ / points[0].selectedMZ);
    c[0] *= f;
    c[1] *= f;
    return {};
  }
  // Finds the grid indexes where the old axis puts the two measured values, then lays a new line
  // through the desired roots at those indexes. With c = {1, 0.01}, the values 100 and 400 lie at
  // 900 and 1900; desired roots of 10.1 and 20.2 then give a slope of 10.1 / 1000 = 0.0101 and an
  // offset of 20.2 - 19.19 = 1.01.
  const double i1 = (std::sqrt(points[0].selectedMZ) - c[0]) / c[1];
  const double i2 = (std::sqrt(points[1].selectedMZ) - c[0]) / c[1];
  // A zero slope coefficient puts every m/z at an infinite grid index.
  if (i1 == i2 || !std::isfinite(i1) || !std::isfinite(i2))
    return unexpected(calibrationError(SpectrumModelErrorCode::calibrationPoints,
                                       spectrumModelMessages::calibrationPointsTooSimilar));
  // Both indexes had to be taken from the old coefficients before this assignment, and the offset
  // below needs the new slope, so the order matters.
  c[1] = (std::sqrt(points[1].desiredMZ) - std::sqrt(points[0].desiredMZ)) / (i2 - i1);
  c[0] = std::sqrt(points[1].desiredMZ) - c[1] * i2;
  return {};
}

// The comparisons are negated so that NaN is refused along with zero and negative values. This
// keeps the ratios and square roots of both calibrations defined.
Expected<void> checkPoints(const std::vector<CalibrationPoint>& points) {
  for (const CalibrationPoint& point : points)
    if (!(point.selectedMZ > 0.0) || !(point.desiredMZ > 0.0))
      return unexpected(calibrationError(SpectrumModelErrorCode::calibrationPointNotPositive,
                                         spectrumModelMessages::calibrationPointNotPositive));
  if (points.size() == 2 &&
      (points[0].selectedMZ == points[1].selectedMZ || points[0].desiredMZ == points[1].desiredMZ))
    return unexpected(calibrationError(SpectrumModelErrorCode::calibrationPoints,
                                       spectrumModelMessages::calibrationPointsNotDifferent));
  return {};
}

}  // namespace

// Works on a copy of the coefficients and hands it to the model as the last step, so a failure on
// the way changes nothing.
Expected<bool> MassCalibration::calibrateSpectra() {
  // The pointer is null in a default-constructed, copied or decoded calibration until
  // setSpectrumModel is called.
  if (!spectrumModel_)
    return unexpected(
        calibrationError(SpectrumModelErrorCode::noSpectraToCalibrate, spectrumModelMessages::noSpectraToCalibrate));
  if (calibrationPoints_.empty())
    return unexpected(
        calibrationError(SpectrumModelErrorCode::calibrationPoints, spectrumModelMessages::noCalibrationPoints));
  const auto kind = static_cast<XAxisKind>(spectrumModel_->typeOfXAxis());
  // This comes before the check of the points, so an unsupported axis or a third point answers
  // false even when a point's values are not positive.
  if ((kind != XAxisKind::linear && kind != XAxisKind::quadratic) || calibrationPoints_.size() > 2) return false;
  if (Expected<void> checked = checkPoints(calibrationPoints_); !checked) return unexpected(checked.error());
  // Starting from the calibrated coefficients lets calibrations compose.
  std::vector<double> coefficients = spectrumModel_->calibratedXAxisModelCoefficients();
  // Both calibrations read and write c[0] and c[1] without a size check of their own. Further
  // coefficients are passed on unchanged.
  if (coefficients.size() < 2) return false;
  if (kind == XAxisKind::linear) {
    calibrateLinear(coefficients, calibrationPoints_);
  } else if (Expected<void> calibrated = calibrateQuadratic(coefficients, calibrationPoints_); !calibrated) {
    return unexpected(calibrated.error());
  }
  spectrumModel_->setCalibratedXAxisModelCoefficients(std::move(coefficients));
  return true;
}

// Writes one dictionary per point, in the order of the points. The model pointer is not archived,
// so a decoded calibration has to be given its model again.
void MassCalibration::encodeWithCoder(KeyedArchiver& archiver) const {
  ArchiveValue::Array points;
  for (const CalibrationPoint& point : calibrationPoints_)
    points.push_back(ArchiveValue::Dictionary{{std::string(selectedMZKey), point.selectedMZ},
                                              {std::string(desiredMZKey), point.desiredMZ}});
  archiver.encodeValue(calibrationPointsKey, ArchiveValue(std::move(points)));
}

// The first unusable element ends the decoding with an error, so no calibration with only some of
// its points comes back. An empty array is accepted here; calibrateSpectra reports it later.
Expected<std::shared_ptr<MassCalibration>> MassCalibration::initWithCoder(KeyedUnarchiver& unarchiver) {
  Expected<ArchiveValue> value = unarchiver.decodeValue(calibrationPointsKey, {});
  if (!value) return unexpected(value.error());
  const ArchiveValue::Array* array = value->arrayValue();
  if (!array)
    return unexpected(Error::malformedInput(unarchiver.currentPath() + ": \"calibrationPoints\" is not an array"));
  std::vector<CalibrationPoint> points;
  for (const ArchiveValue& element : *array) {
    const ArchiveValue::Dictionary* dictionary = element.dictionaryValue();
    // An element that is not a dictionary and one without the key both give nullopt, so they end
    // in the same error below.
    auto number = [&](std::string_view key) -> std::optional<double> {
      if (!dictionary) return std::nullopt;
      auto found = dictionary->find(key);
      return found == dictionary->end() ? std::nullopt : found->second.doubleValue();
    };
    std::optional<double> selected = number(selectedMZKey);
    std::optional<double> desired = number(desiredMZKey);
    if (!selected || !desired)
      return unexpected(Error::malformedInput(unarchiver.currentPath() +
                                              ": a calibration point lacks \"selectedMZ\" or \"desiredMZ\""));
    points.push_back({*selected, *desired});
  }
  // The numbers are taken as they are; whether they are positive and different is checked only
  // when calibrateSpectra runs.
  auto calibration = std::make_shared<MassCalibration>();
  calibration->setCalibrationPoints(std::move(points));
  return calibration;
}

void MassCalibration::registerArchiveType(ArchiveRegistry& registry) {
  registry.registerType(std::string(typeName),
                        [](KeyedUnarchiver& unarchiver) -> Expected<std::shared_ptr<Archivable>> {
                          Expected<std::shared_ptr<MassCalibration>> calibration = initWithCoder(unarchiver);
                          if (!calibration) return unexpected(calibration.error());
                          // The registry works with the base type, so the pointer is converted
                          // here; both pointers share the one object.
                          return std::shared_ptr<Archivable>(*calibration);
                        });
}

}  // namespace tessivane
