// TabSeparatedField - text as one field of a tab-separated line.
#include "platform/text/TabSeparatedField.h"

namespace tessivane {

std::string tabSeparatedField(std::string_view text) {
  std::string field;
  field.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\r' || c == '\n')
      field += ' ';
    else if (byte >= 0x20 && byte != 0x7f)
      field += c;
  }
  return field;
}

}  // namespace tessivane
