// ProcessValueFormatters - the number formatters for x values (m/z, times) and intensities that the
// texts of stored objects use.
#include "stored/runs/ProcessValueFormatters.h"

#include "foundations/ProcessDelegateProtocol.h"

namespace tessivane {

NumberFormatter currentXValueFormatter() {
  return ProcessDelegateProtocol::standardXValueFormatter();
}

NumberFormatter currentYValueFormatter() {
  return ProcessDelegateProtocol::standardYValueFormatter();
}

}  // namespace tessivane
