// LocaleNumberSymbols - the number symbols of the user's locale, for texts shown to the user.
//
// Programs set their own C library locale to "C" so that files are read and written with "." (see
// NumberFormatting.h); the user's locale is therefore taken from the environment, as the C library
// would choose it: LC_ALL, else LC_NUMERIC, else LANG. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace tessivane {

// The decimal separator of the named locale ("C", "de_DE.UTF-8", ...); "." for a locale that is not
// installed or names no separator.
std::string decimalSeparatorOfLocale(std::string_view localeName);

// The decimal separator of the user's locale; "." when the environment names none.
std::string userDecimalSeparator();

}  // namespace tessivane
