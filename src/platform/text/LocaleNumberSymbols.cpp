// LocaleNumberSymbols - the number symbols of the user's locale.
#include "platform/text/LocaleNumberSymbols.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <mutex>

namespace tessivane {
namespace {

// Finds the decimal separator of a named locale, or of the one the environment selects, without
// touching the program's own locale. userDecimalSeparator() looks at the environment on each call
// but loads a locale only when the name differs from the last.
constexpr std::string_view pointSeparator = ".";

std::string_view environmentNumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to the empty string counts as unset.
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The last locale asked for and its separator: loading a locale reads files.
struct LastLocaleSeparator {
  std::mutex mutex;
  std::string localeName;
  std::string separator;
};

}  // namespace

std::string decimalSeparatorOfLocale(std::string_view localeName) {
  const std::string name(localeName);
  locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return std::string(pointSeparator);
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  // The radix text belongs to the locale, so it is copied before the locale is freed.
  std::string separator = radix != nullptr && *radix != '\0' ? std::string(radix) : std::string(pointSeparator);
  freelocale(locale);
  return separator;
}

std::string userDecimalSeparator() {
  static LastLocaleSeparator last;
  const std::string_view name = environmentNumericLocaleName();
  std::lock_guard lock(last.mutex);
  // An empty separator means nothing is loaded yet; a loaded one is never empty, thanks to the "."
  // fallbacks.
  if (last.separator.empty() || last.localeName != name) {
    last.localeName = std::string(name);
    last.separator = decimalSeparatorOfLocale(name);
  }
  return last.separator;
}

}  // namespace tessivane
