// XAxisFunctions - the fixed table of m/z axis functions: grid index to m/z and back for the
// linear, quadratic and generic axis kinds, looked up by the names that model archives store.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessivane {

struct XAxisCoefficients {
  double c0 = 0.0;
  double c1 = 0.0;
  double c2 = 0.0;
};

using XForIndexFunction = double (*)(const XAxisCoefficients& coefficients, std::int64_t index);
using IndexForXFunction = std::uint64_t (*)(const XAxisCoefficients& coefficients, double x);

// Values of typeOfXAxis.
enum class XAxisKind : std::int64_t { other = -1, linear = 0, quadratic = 1, generic = 2 };

namespace xAxisFunctionNames {
inline constexpr std::string_view xForIndexLinear = "xForIndex_linear:";
inline constexpr std::string_view indexForXLinear = "indexForX_linear:";
inline constexpr std::string_view xForIndexQuadratic = "xForIndex_quadratic:";
inline constexpr std::string_view indexForXQuadratic = "indexForX_quadratic:";
inline constexpr std::string_view xForIndexGeneric = "xForIndex_generic:";
inline constexpr std::string_view indexForXGeneric = "indexForX_generic:";
}  // namespace xAxisFunctionNames

// x = c0 + c1 i; i = max(0, round((x - c0) / c1)), 0 when c1 = 0.
double xForIndex_linear(const XAxisCoefficients& c, std::int64_t index);
std::uint64_t indexForX_linear(const XAxisCoefficients& c, double x);
// x = (c0 + c1 i)^2, 0 when c0 < 0; i = max(0, round((sqrt x - c0) / c1)), 0 when x < 0 or c1 = 0.
double xForIndex_quadratic(const XAxisCoefficients& c, std::int64_t index);
std::uint64_t indexForX_quadratic(const XAxisCoefficients& c, double x);
// x = (i / c1 + c0)^(1 / c2), 0 when c1 = 0 or c2 = 0; i = max(0, round((x^c2 - c0) c1)).
double xForIndex_generic(const XAxisCoefficients& c, std::int64_t index);
std::uint64_t indexForX_generic(const XAxisCoefficients& c, double x);

// The functions of the table by their archived names; nullopt for any other name.
std::optional<XForIndexFunction> xForIndexFunctionNamed(std::string_view name);
std::optional<IndexForXFunction> indexForXFunctionNamed(std::string_view name);

// The axis kind an index-to-x name stands for (other for names outside the table).
XAxisKind xAxisKindOfXForIndexName(std::string_view name);

}  // namespace tessivane
