// XAxisFunctions - the fixed table of m/z axis functions.
#include "numerics/spectrum/XAxisFunctions.h"

#include <cmath>
#include <limits>

namespace tessivane {
namespace {

// Rounds half away from zero; below 0 and not-a-number give 0, values beyond the signed 64-bit
// range saturate there.
std::uint64_t nonNegativeRoundedIndex(double value) {
  // The test is negated so that not-a-number, which fails every comparison, also returns here;
  // converting it or a negative value to an unsigned integer would be undefined.
  if (!(value > 0.0)) return 0;
  const double rounded = std::round(value);
  // 2^63 − 1 has no exact double and becomes 2^63, so the test below has to be >=: 2^63 itself
  // must saturate, while the largest double under it still converts.
  constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  if (rounded >= limit) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::uint64_t>(rounded);
}

struct XAxisFunctionEntry {
  std::string_view xForIndexName;
  std::string_view indexForXName;
  XForIndexFunction xForIndex;
  IndexForXFunction indexForX;
  XAxisKind kind;
};

constexpr XAxisFunctionEntry xAxisFunctionTable[] = {
    {xAxisFunctionNames::xForIndexLinear, xAxisFunctionNames::indexForXLinear, xForIndex_linear, indexForX_linear,
     XAxisKind::linear},
    {xAxisFunctionNames::xForIndexQuadratic, xAxisFunctionNames::indexForXQuadratic, xForIndex_quadratic,
     indexForX_quadratic, XAxisKind::quadratic},
    {xAxisFunctionNames::xForIndexGeneric, xAxisFunctionNames::indexForXGeneric, xForIndex_generic, indexForX_generic,
     XAxisKind::generic},
};

}  // namespace

double xForIndex_linear(const XAxisCoefficients& c, std::int64_t index) {
  return c.c0 + c.c1 * static_cast<double>(index);
}

std::uint64_t indexForX_linear(const XAxisCoefficients& c, double x) {
  // With c1 = 0 every index has the same x, so there is no inverse; dividing would give an
  // infinity that saturates instead of 0.
  if (c.c1 == 0.0) return 0;
  return nonNegativeRoundedIndex((x - c.c0) / c.c1);
}

double xForIndex_quadratic(const XAxisCoefficients& c, std::int64_t index) {
  if (c.c0 < 0.0) return 0.0;
  const double root = c.c0 + c.c1 * static_cast<double>(index);
  return root * root;
}

std::uint64_t indexForX_quadratic(const XAxisCoefficients& c, double x) {
  if (x < 0.0 || c.c1 == 0.0) return 0;
  // With c0 = 10 and c1 = 0.5, index 4 gives root 12 and x = 144; back, (12 − 10) / 0.5 = 4.
  return nonNegativeRoundedIndex((std::sqrt(x) - c.c0) / c.c1);
}

double xForIndex_generic(const XAxisCoefficients& c, std::int64_t index) {
  if (c.c1 == 0.0 || c.c2 == 0.0) return 0.0;
  // c1 divides here and multiplies on the way back, the reverse of the other two kinds. With c0 =
  // 1, c1 = 2 and c2 = 0.5, index 4 gives (4 / 2 + 1)^2 = 9, and 9 gives (3 − 1) * 2 = 4.
  return std::pow(static_cast<double>(index) / c.c1 + c.c0, 1.0 / c.c2);
}

std::uint64_t indexForX_generic(const XAxisCoefficients& c, double x) {
  // A negative x with a fractional c2 makes the power not-a-number, which ends as index 0.
  return nonNegativeRoundedIndex((std::pow(x, c.c2) - c.c0) * c.c1);
}

std::optional<XForIndexFunction> xForIndexFunctionNamed(std::string_view name) {
  for (const XAxisFunctionEntry& entry : xAxisFunctionTable)
    if (entry.xForIndexName == name) return entry.xForIndex;
  return std::nullopt;
}

std::optional<IndexForXFunction> indexForXFunctionNamed(std::string_view name) {
  for (const XAxisFunctionEntry& entry : xAxisFunctionTable)
    if (entry.indexForXName == name) return entry.indexForX;
  return std::nullopt;
}

XAxisKind xAxisKindOfXForIndexName(std::string_view name) {
  for (const XAxisFunctionEntry& entry : xAxisFunctionTable)
    if (entry.xForIndexName == name) return entry.kind;
  return XAxisKind::other;
}

}  // namespace tessivane
