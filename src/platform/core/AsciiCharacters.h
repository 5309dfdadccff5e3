// Character classes of ASCII text that do not depend on the locale, unlike <cctype>.
#pragma once

namespace tessivane {

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace tessivane
