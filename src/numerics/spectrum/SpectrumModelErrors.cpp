// SpectrumModelErrors - the errors of the spectrum model, its mass calibration and its fits.
#include "numerics/spectrum/SpectrumModelErrors.h"

#include <string>

#include "foundations/ErrorSupport.h"

namespace tessivane {

Error spectrumModelError(SpectrumModelErrorCode code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), static_cast<std::int64_t>(code),
                                               std::string(message));
}

}  // namespace tessivane
