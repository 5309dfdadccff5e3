// CoincidencePeakModel - the counting's view of a chromatogram's peak model.
#include "operations/correlation/CoincidencePeakModel.h"

#include "numerics/peaks/ChromatogramPeakModel.h"

namespace tessivane {
namespace {

// Adapts a ChromatogramPeakModel to the narrow interface by forwarding each call and its result,
// with peak matching switched off for localizing. The class stays private to this file, and
// callers get it from of() as a pointer to the interface.
class ChromatogramCoincidencePeakModel final : public CoincidencePeakModel {
public:
  explicit ChromatogramCoincidencePeakModel(const ChromatogramPeakModel& model) : model_(model) {}

  std::size_t localizePeak(std::span<const XYPoint> points, std::size_t startIndex,
                           IndexRange& peakIndexRange) const override {
    return model_.localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
        points, startIndex, false, nullptr, peakIndexRange);
  }
  double peakWidthEstimationAtTime(double time) const override { return model_.peakWidthEstimationAtTime(time); }
  Expected<PeakWidthMeasurement> measurePeakWidth(std::span<const XYPoint> points, double position,
                                                  double heightRatio) const override {
    return model_.measurePeakWidthInAtFor(points, position, heightRatio);
  }

private:
  const ChromatogramPeakModel& model_;
};

}  // namespace

// The caller owns the returned view but not the model behind it. A temporary model would compile,
// since it binds to the const reference, and would leave the view dangling.
std::unique_ptr<CoincidencePeakModel> CoincidencePeakModel::of(const ChromatogramPeakModel& model) {
  return std::make_unique<ChromatogramCoincidencePeakModel>(model);
}

}  // namespace tessivane
