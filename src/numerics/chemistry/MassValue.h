// MassValue - a pair of masses (Da) of one thing: monoisotopic and average.
#pragma once

namespace tessivane {

struct MassValue {
  double monoisotopic = 0.0;
  double average = 0.0;
  friend bool operator==(const MassValue&, const MassValue&) = default;
};

// Residue masses are kept and summed as single-precision numbers widened to double.
inline double singlePrecision(double value) { return static_cast<double>(static_cast<float>(value)); }

}  // namespace tessivane
