// ChromatogramInfoText - the descriptive text a new chromatogram starts with: a bold heading line
// and one space of plain text for the user to write into.
#include "stored/runs/ChromatogramInfoText.h"

#include <string>

#include "platform/core/ValueCodec.h"

namespace tessivane {

AttributedText infoTextWithHeading(std::string_view heading) {
  TextAttributes headingLook;
  headingLook.bold = true;
  AttributedText text(std::string(heading) + "\r", headingLook);
  text.append(" ");
  return text;
}

ArchivedBytes archivedInfoText(const AttributedText& text) { return ArchivedBytes{encodeCbor(text.toValue())}; }

Expected<AttributedText> infoTextFromArchive(const ArchivedBytes& bytes) {
  Expected<Value> value = decodeCbor(bytes.bytes);
  if (!value) return unexpected(value.error());
  return AttributedText::fromValue(*value);
}

}  // namespace tessivane
