// ChromatogramAxisTransformation - the mapping between a chromatogram group's norm time and one
// member's own (eigen) time, in both directions, as straight-line segments or as spline tables.
//
// A plain value; archived into the alignment's stored attribute with archived() / fromArchive().
#pragma once

#include <optional>
#include <vector>

#include "numerics/Splines.h"
#include "platform/core/Error.h"
#include "stored/ArchivedBytes.h"

namespace tessivane {

// One straight line of a piecewise mapping: output = slope * input + abcissa, from startX on.
struct AxisSegment {
  double startX = 0;
  double slope = 0;
  double abcissa = 0;
  double abcissaUncertainty = 0;
  double slopeUncertainty = 0;
  friend bool operator==(const AxisSegment&, const AxisSegment&) = default;
};

struct ChromatogramAxisTransformation {
  static constexpr std::string_view normToEigenTimeLinearKey = "normToEigenTimeLinear";
  static constexpr std::string_view eigenToNormTimeLinearKey = "eigenToNormTimeLinear";
  static constexpr std::string_view xValuesToEigenTimeKey = "xValuesToEigenTime";
  static constexpr std::string_view yValuesToEigenTimeKey = "yValuesToEigenTime";
  static constexpr std::string_view secondDerivativeToEigenTimeKey = "secondDerivativeToEigenTime";
  static constexpr std::string_view xValuesToNormTimeKey = "xValuesToNormTime";
  static constexpr std::string_view yValuesToNormTimeKey = "yValuesToNormTime";
  static constexpr std::string_view secondDerivativeToNormTimeKey = "secondDerivativeToNormTime";

  // Linear form: segments in ascending order of their input axis.
  std::optional<std::vector<AxisSegment>> normToEigenTimeLinear;
  std::optional<std::vector<AxisSegment>> eigenToNormTimeLinear;
  // Spline form: x norm time and y eigen time (toEigenTime); x eigen time, y norm time (toNormTime).
  std::optional<SplineData> toEigenTime;
  std::optional<SplineData> toNormTime;

  // The identity from startX on, both ways: what the group's reference maps itself with.
  static ChromatogramAxisTransformation identity(double startX);

  // True when no direction is present (a dictionary without keys).
  bool isEmpty() const;

  // Times below 0 come out as 0. A direction that is absent, or whose value is not finite, maps a
  // time onto itself.
  double normTimeForEigenTime(double eigenTime) const;
  double eigenTimeForNormTime(double normTime) const;

  ArchivedBytes archived() const;
  [[nodiscard]] static Expected<ChromatogramAxisTransformation> fromArchive(const ArchivedBytes& archive);

  friend bool operator==(const ChromatogramAxisTransformation& a, const ChromatogramAxisTransformation& b);
};

// The segment that covers input t: the one before the first segment starting after t, the first
// segment when that is already after t, the last when none starts after t. Requires: non-empty.
const AxisSegment& segmentForInput(const std::vector<AxisSegment>& segments, double t);

}  // namespace tessivane
