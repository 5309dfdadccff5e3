// ProcessValueFormatters - the number formatters for x values (m/z, times) and intensities that the
// texts of stored objects use: the process delegate's, or the same defaults in a program without one.
#pragma once

#include "platform/text/NumberFormatter.h"

namespace tessivane {

// A new formatter at every call; settings a caller makes stay with its copy.
NumberFormatter currentXValueFormatter();
NumberFormatter currentYValueFormatter();

// Sets the formatter's maximum fraction digits, lowering the minimum to it when that is greater
// (so that 0 shows whole numbers).
void limitFractionDigits(NumberFormatter& formatter, int maximum);

}  // namespace tessivane
