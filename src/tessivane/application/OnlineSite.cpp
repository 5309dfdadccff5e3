// OnlineSite - the project's web address, taken only when it is one.
#include "tessivane/application/OnlineSite.h"

#include <algorithm>
#include <cctype>

#include "platform/settings/UserDefaults.h"
#include "tessivane/application/RegisteredDefaults.h"

namespace tessivane {
namespace {

// Reads the site address from the user defaults and passes it on only if it has the form of a web
// address. The scheme is compared without regard to case and cut off, what follows up to the next
// slash is taken as the host, and the whole text is checked for blanks and control characters. A
// text that fails is answered just like a missing one.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char first, char second) {
           return std::tolower(static_cast<unsigned char>(first)) == std::tolower(static_cast<unsigned char>(second));
         });
}

bool isPrintableWithoutSpaces(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    // As a signed char, a byte above 0x7F would be negative and fail the test below; unsigned, the
    // bytes of UTF-8 letters pass.
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F;
  });
}

}  // namespace

std::optional<std::string> OnlineSite::address(const UserDefaults& defaults) {
  std::optional<std::string> text = defaults.stringForKey(RegisteredDefaults::tessivaneOnlineSiteKey);
  if (!text || !isWebAddress(*text)) return std::nullopt;
  return text;
}

bool OnlineSite::isWebAddress(std::string_view text) {
  std::string_view rest;
  if (startsWithIgnoringCase(text, "https://")) {
    rest = text.substr(8);
  } else if (startsWithIgnoringCase(text, "http://")) {
    rest = text.substr(7);
  } else {
    return false;
  }
  std::string_view host = rest.substr(0, rest.find('/'));
  return !host.empty() && host.front() != '@' && isPrintableWithoutSpaces(text);
}

}  // namespace tessivane
