// IonTextLine - the fields of an ion's pasted text line: ASCII text split at tabs, its line end
// (CR, LF or CRLF) dropped first. The numbers in the fields are read with numberFromPlainText.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

// The fields of the line; nullopt for text that is not ASCII.
std::optional<std::vector<std::string>> ionTextLineFields(const Data& bytes);

}  // namespace tessivane
