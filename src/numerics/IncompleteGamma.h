// IncompleteGamma - Q(a, x), the complement of the regularised incomplete gamma function, for the
// goodness of fit of least-squares fits.
#pragma once

#include "platform/core/Error.h"

namespace tessivane {

// Q(a, x) = 1 - P(a, x) for a > 0, x >= 0: by the power series of P for x < a + 1, else by the
// continued fraction of Q. Either stops at a relative change below 3e-7 and fails after 100 terms.
[[nodiscard]] Expected<double> incompleteGammaComplement(double a, double x);

}  // namespace tessivane
