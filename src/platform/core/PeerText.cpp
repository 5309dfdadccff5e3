// PeerText - outside text made fit for a log line or an error message.
#include "platform/core/PeerText.h"

#include <fmt/core.h>

namespace tessivane {

std::string quotedPeerText(std::string_view text, std::size_t maxLength) {
  std::string quoted = "\"";
  std::string_view shown = text.substr(0, maxLength);
  for (char c : shown) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      quoted += c;
    } else {
      quoted += fmt::format("\\x{:02x}", byte);
    }
  }
  if (shown.size() == text.size()) return quoted + '"';
  return quoted + fmt::format("...\" ({} bytes)", text.size());
}

}  // namespace tessivane
