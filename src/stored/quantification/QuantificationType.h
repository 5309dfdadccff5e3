// QuantificationType - the codes of the ways an ion's quantity is measured, and the user default
// that chooses between fitted area and data integral when the caller leaves the choice open.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessivane {

namespace QuantificationType {
inline constexpr std::int64_t byDefault = 0;          // as the user default says
inline constexpr std::int64_t fittedPeakArea = 1;     // area of the fitted chromatographic peak model
inline constexpr std::int64_t dataIntegral = 2;       // integral of the data over the fitted peak
inline constexpr std::int64_t relativePeakHeight = 3;  // height relative to a reference peak
}  // namespace QuantificationType

inline constexpr std::string_view quantifyByPeakMatchingKey = "quantifyByPeakMatching";

// The user default "quantifyByPeakMatching"; on while nothing is set or registered (the
// application registers it on).
bool quantifyByPeakMatchingFromDefaults();

// The type actually measured: the default's choice for byDefault, and for relativePeakHeight
// without a reference; the type itself otherwise.
std::int64_t resolvedQuantificationType(std::int64_t type, bool hasReference);

}  // namespace tessivane
