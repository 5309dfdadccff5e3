// ChromatogramInfoText - the descriptive text a new chromatogram starts with: a bold heading line
// and one space of plain text for the user to write into.
#pragma once

#include <string_view>

#include "platform/text/AttributedText.h"
#include "stored/ArchivedBytes.h"

namespace tessivane {

// heading + "\r" in bold, then " " in the regular look.
AttributedText infoTextWithHeading(std::string_view heading);

// The stored form of an info text (the CBOR of its runs), and back. Reading answers an error for
// bytes that do not hold a text.
ArchivedBytes archivedInfoText(const AttributedText& text);
[[nodiscard]] Expected<AttributedText> infoTextFromArchive(const ArchivedBytes& bytes);

}  // namespace tessivane
