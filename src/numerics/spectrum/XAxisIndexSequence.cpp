// XAxisIndexSequence - the grid index of many m/z values in turn.
#include "numerics/spectrum/XAxisIndexSequence.h"

#include <cmath>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/XAxisFunctions.h"

namespace tessivane {
namespace {

// How far from its anchor the series reaches: |t| = |x / anchor − 1| at most 2^-8, where the first
// term left out, of order t^7, lies below 1e-16 of the power.
constexpr double reach = 1.0 / 256.0;
// The series and the power of the library differ by a few units in the last place of the power;
// an index this many of them (relative to the index's scale) from a rounding bound is computed
// exactly instead. Beyond 1e-3 of an index the series is not used at all.
constexpr double relativeMargin = 1e-12;
constexpr double largestTrustedMargin = 1e-3;

}  // namespace

XAxisIndexSequence::XAxisIndexSequence(const SpectrumModel& model)
    : model_(model), isGeneric_(model.indexForXFunction() == &indexForX_generic) {
  const double c2 = model.axisCoefficients().c2;
  binomials_[0] = 1.0;
  for (int k = 1; k < seriesTerms; ++k) binomials_[k] = binomials_[k - 1] * (c2 - (k - 1)) / k;
  // Within reach of an anchor the power moves by a factor of at most this.
  powerGrowth_ = std::pow(1.0 + reach, std::fabs(c2));
}

void XAxisIndexSequence::anchorAt(double x) {
  const XAxisCoefficients& c = model_.axisCoefficients();
  anchorX_ = x;
  anchorPower_ = std::pow(x, c.c2);
  margin_ = relativeMargin * (std::fabs(c.c1) * (std::fabs(anchorPower_) * powerGrowth_ + std::fabs(c.c0)) + 1.0);
  if (!(margin_ < largestTrustedMargin) || !std::isfinite(anchorPower_)) margin_ = HUGE_VAL;
}

std::uint64_t XAxisIndexSequence::indexForX(double x) {
  if (!isGeneric_ || !(x > 0.0) || !std::isfinite(x)) return model_.indexForX(x);
  if (anchorX_ == 0.0 || !(std::fabs(x - anchorX_) <= reach * anchorX_)) {
    anchorAt(x);
    return model_.indexForX(x);
  }
  const double t = (x - anchorX_) / anchorX_;
  double series = binomials_[seriesTerms - 1];
  for (int k = seriesTerms - 2; k >= 0; --k) series = series * t + binomials_[k];
  const XAxisCoefficients& c = model_.axisCoefficients();
  const double value = (anchorPower_ * series - c.c0) * c.c1;
  // Indexes near 0 and beyond the range of exact integers follow indexForX's own rules.
  constexpr double largestExactIndex = 9007199254740992.0;  // 2^53
  if (!(value > 1.0) || !(value < largestExactIndex)) return model_.indexForX(x);
  const double below = std::floor(value);
  if (!(std::fabs(value - below - 0.5) >= margin_)) return model_.indexForX(x);
  return static_cast<std::uint64_t>(value - below < 0.5 ? below : below + 1.0);
}

}  // namespace tessivane
