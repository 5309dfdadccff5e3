// MassCalibration - moves the m/z axis of a spectrum model so that one or two measured m/z values
// land on the m/z they should have; the result becomes the model's calibrated axis coefficients.
//
// The model owns its calibration and hands it out with itself as the calibrated model; a copied
// calibration belongs to no model until its new owner hands it out.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"

namespace tessivane {

class ArchiveRegistry;
class KeyedUnarchiver;
class SpectrumModel;

struct CalibrationPoint {
  double selectedMZ = 0.0;  // as measured
  double desiredMZ = 0.0;   // as it should be
  friend bool operator==(const CalibrationPoint&, const CalibrationPoint&) = default;
};

class MassCalibration final : public Archivable {
public:
  static constexpr std::string_view typeName = "MassCalibration";

  MassCalibration() = default;
  explicit MassCalibration(SpectrumModel* spectrumModel) : spectrumModel_(spectrumModel) {}
  MassCalibration(const MassCalibration& other) : calibrationPoints_(other.calibrationPoints_) {}
  MassCalibration& operator=(const MassCalibration& other) {
    calibrationPoints_ = other.calibrationPoints_;
    return *this;
  }

  SpectrumModel* spectrumModel() const { return spectrumModel_; }
  void setSpectrumModel(SpectrumModel* spectrumModel) { spectrumModel_ = spectrumModel; }
  const std::vector<CalibrationPoint>& calibrationPoints() const { return calibrationPoints_; }
  void setCalibrationPoints(std::vector<CalibrationPoint> points) { calibrationPoints_ = std::move(points); }

  // True when the model's calibrated coefficients were set; false without error for an axis that
  // is neither linear nor quadratic, more than two points or fewer than two coefficients. Errors
  // ("Tessivane_Error" 68, 69, 70) leave the model unchanged.
  [[nodiscard]] Expected<bool> calibrateSpectra();

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  [[nodiscard]] static Expected<std::shared_ptr<MassCalibration>> initWithCoder(KeyedUnarchiver& unarchiver);

  // Registers the decoder with the registry (again replaces it).
  static void registerArchiveType(ArchiveRegistry& registry);

private:
  SpectrumModel* spectrumModel_ = nullptr;
  std::vector<CalibrationPoint> calibrationPoints_;
};

}  // namespace tessivane
