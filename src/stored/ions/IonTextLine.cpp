// IonTextLine - the fields of an ion's pasted text line.
#include "stored/ions/IonTextLine.h"

#include <string_view>

namespace tessivane {

// Checks and copies the bytes before splitting, so a single byte above 0x7F refuses the whole
// line.
std::optional<std::vector<std::string>> ionTextLineFields(const Data& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::uint8_t byte : bytes) {
    if (byte > 0x7F) return std::nullopt;
    text.push_back(static_cast<char>(byte));
  }
  // LF goes first, so that CRLF loses both characters.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::vector<std::string> fields;
  std::string_view rest = text;
  // Empty fields are kept: "a", two tabs and "b" give three fields.
  while (true) {
    const std::size_t tab = rest.find('\t');
    fields.emplace_back(rest.substr(0, tab));
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  return fields;
}

}  // namespace tessivane
