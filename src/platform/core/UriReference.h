// UriReference - checks text against the URI-reference syntax of RFC 3986 (an absolute URI such as
// "file:///tmp/a%20b.txt" or a relative reference such as "../a?b#c").
#pragma once

#include <string_view>

namespace tessivane {

// True when the whole text is a URI reference: ASCII only, every "%" followed by two hexadecimal
// digits, a scheme (when there is one) of a letter followed by letters, digits, "+", "-" or ".",
// an authority with a numeric port and a well-formed IP literal, and each character allowed in
// the part where it stands. The empty text, though a reference to the current document, is refused:
// it names nothing.
bool isUriReference(std::string_view text);

}  // namespace tessivane
