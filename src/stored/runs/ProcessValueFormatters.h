// ProcessValueFormatters - the number formatters for x values (m/z, times) and intensities that the
// texts of stored objects use: the process delegate's, or the same defaults in a program without one.
#pragma once

#include "platform/text/NumberFormatter.h"

namespace tessivane {

// A new formatter at every call; settings a caller makes stay with its copy.
NumberFormatter currentXValueFormatter();
NumberFormatter currentYValueFormatter();

}  // namespace tessivane
