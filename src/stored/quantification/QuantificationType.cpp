// QuantificationType - the choice of the default way of measuring a quantity.
#include "stored/quantification/QuantificationType.h"

#include "platform/settings/UserDefaults.h"

namespace tessivane {

bool quantifyByPeakMatchingFromDefaults() {
  const UserDefaults& defaults = UserDefaults::standard();
  // An absent key is answered before its value is read, so that unset counts as on and only a
  // stored off value selects the data integral.
  if (!defaults.objectForKey(quantifyByPeakMatchingKey)) return true;
  return defaults.boolForKey(quantifyByPeakMatchingKey);
}

std::int64_t resolvedQuantificationType(std::int64_t type, bool hasReference) {
  // Type 3 stays 3 with a reference and becomes 1 or 2 without one. Codes outside the four named
  // ones pass through unchanged.
  const bool leftOpen = type == QuantificationType::byDefault ||
                        (type == QuantificationType::relativePeakHeight && !hasReference);
  if (!leftOpen) return type;
  return quantifyByPeakMatchingFromDefaults() ? QuantificationType::fittedPeakArea : QuantificationType::dataIntegral;
}

}  // namespace tessivane
