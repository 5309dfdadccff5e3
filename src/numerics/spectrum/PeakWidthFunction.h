// PeakWidthFunction - the full width at half height of an m/z peak as a function of m/z, of one of
// three kinds named in a peak description.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

namespace peakWidthKinds {
inline constexpr std::string_view constant = "constantPeakWidth";
inline constexpr std::string_view linearIncreasing = "linearIncreasingPeakWidth";
inline constexpr std::string_view generic = "generic";
}  // namespace peakWidthKinds

// The "peakWidthCalculatorID" entry of a peak description: the kind and its parameters, kept in
// single precision.
struct PeakWidthCalculatorID {
  std::string peakWidthCalculationID;
  std::vector<float> parameters;
  friend bool operator==(const PeakWidthCalculatorID&, const PeakWidthCalculatorID&) = default;
};

class PeakWidthFunction {
public:
  enum class Kind { constant, linearIncreasing, generic };

  // The function of a description; nullopt for an unknown kind.
  static std::optional<PeakWidthFunction> fromCalculatorID(const PeakWidthCalculatorID& calculatorID);

  double operator()(double x) const;

  Kind kind() const { return kind_; }
  const std::vector<double>& parameters() const { return parameters_; }

  // p0; 0 without parameters.
  static double peakWidthFromAverage(double x, std::span<const double> parameters);
  // a + b x; 0 with fewer than two parameters.
  static double peakWidthFromStraightLineFit(double x, std::span<const double> parameters);
  // exp(B ln x + A) for x > 0, else 0; 0 with fewer than two parameters.
  static double peakWidthFromGenericFunction(double x, std::span<const double> parameters);

private:
  PeakWidthFunction(Kind kind, std::vector<double> parameters) : kind_(kind), parameters_(std::move(parameters)) {}

  Kind kind_;
  std::vector<double> parameters_;
};

}  // namespace tessivane
