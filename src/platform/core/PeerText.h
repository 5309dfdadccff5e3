// PeerText - text that another process or a file chose, made fit for a log line or an error
// message: quoted, cut to a short length, with every byte outside printable ASCII escaped, so that
// a name can neither flood the log nor forge lines or terminal sequences in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessivane {

inline constexpr std::size_t peerTextDefaultLength = 64;

// "\"name\"", or "\"long na...\" (1048576 bytes)" when cut; a control byte reads as \x1b.
std::string quotedPeerText(std::string_view text, std::size_t maxLength = peerTextDefaultLength);

}  // namespace tessivane
