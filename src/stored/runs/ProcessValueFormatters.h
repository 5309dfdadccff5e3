// ProcessValueFormatters - the number formatters for x values (m/z, times) and intensities that the
// texts of stored objects use: the standard ones of every program (ProcessDelegateProtocol), which
// follow the user's label digit settings.
#pragma once

#include "platform/text/NumberFormatter.h"

namespace tessivane {

// A new formatter at every call; settings a caller makes stay with its copy.
NumberFormatter currentXValueFormatter();
NumberFormatter currentYValueFormatter();

}  // namespace tessivane
