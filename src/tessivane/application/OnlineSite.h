// OnlineSite - the address of the project's web site from the user default "tessivaneOnlineSite",
// where links to downloads and the site point.
//
// The default is the user's to edit, so only a plain web address is taken: "http://" or
// "https://" (in any case) followed by a host, with no spaces or control characters. Anything
// else (a file: or javascript: address, an empty text, no text at all) counts as no site: no link
// is made and nothing is opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

class UserDefaults;

class OnlineSite {
public:
  // The site's address, or none.
  static std::optional<std::string> address(const UserDefaults& defaults);
  // True for an http or https address with a host and nothing a browser would read otherwise.
  static bool isWebAddress(std::string_view text);
};

}  // namespace tessivane
