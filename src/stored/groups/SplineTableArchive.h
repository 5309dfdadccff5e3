// SplineTableArchive - a cubic spline table ("xValues", "yValues", "secondDerivative", each data of
// packed doubles) kept in an archived attribute.
#pragma once

#include "numerics/Splines.h"
#include "platform/core/Error.h"
#include "stored/ArchivedBytes.h"

namespace tessivane {

ArchivedBytes archivedSplineTable(const SplineData& table);
// A missing key reads as an empty array; arrays of different lengths are malformed input.
[[nodiscard]] Expected<SplineData> splineTableFromArchive(const ArchivedBytes& archive);

}  // namespace tessivane
