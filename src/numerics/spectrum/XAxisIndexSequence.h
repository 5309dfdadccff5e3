// XAxisIndexSequence - the grid index of many m/z values in turn, each exactly the index that
// SpectrumModel::indexForX answers, at a fraction of the cost for the generic axis kind when the
// values come close to one another (as the points of a spectrum do, in ascending order).
//
// The generic axis takes a power of every m/z. This sequence takes the power once at an anchor and
// reaches m/z values within 1/256 of it by the binomial series of (1 + t)^c2, whose error is far
// below a margin around the rounding bounds of the index. A value whose index lies within that
// margin of a bound, leaves the anchor's reach or is not a plain positive number is computed as
// indexForX does (a new anchor); so every answer equals indexForX's. The other axis kinds are
// answered by indexForX directly.
//
// Holds a reference to the model, which must outlive it; one thread at a time.
#pragma once

#include <array>
#include <cstdint>

namespace tessivane {

class SpectrumModel;

class XAxisIndexSequence {
public:
  explicit XAxisIndexSequence(const SpectrumModel& model);

  std::uint64_t indexForX(double x);

private:
  static constexpr int seriesTerms = 7;  // t^0 ... t^6

  void anchorAt(double x);

  const SpectrumModel& model_;
  bool isGeneric_ = false;
  std::array<double, seriesTerms> binomials_{};  // binomial coefficients of c2
  double powerGrowth_ = 1.0;                     // (1 + reach)^|c2|
  double anchorX_ = 0.0;                         // 0: no anchor
  double anchorPower_ = 0.0;                     // anchorX_^c2 as indexForX takes it
  double margin_ = 0.0;  // the distance from a rounding bound below which the series is not trusted
};

}  // namespace tessivane
