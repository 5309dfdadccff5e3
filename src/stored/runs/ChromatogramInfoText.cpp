// ChromatogramInfoText - the descriptive text a new chromatogram starts with: a bold heading line
// and one space of plain text for the user to write into.
#include "stored/runs/ChromatogramInfoText.h"

#include <string>

#include "platform/core/ValueCodec.h"

namespace tessivane {
namespace {

// An info text is a list of runs, each a map of at most seven entries whose colour is a list of four
// numbers: three levels of nesting, about twenty items a run. The bounds leave room for thousands
// of runs and megabytes of text while keeping what a damaged or crafted value can take in memory
// small.
constexpr DecodeLimits infoTextLimits{
    .maxBytes = std::size_t{16} << 20, .maxDepth = 4, .maxElements = std::size_t{1} << 16};

}  // namespace

AttributedText infoTextWithHeading(std::string_view heading) {
  TextAttributes headingLook;
  headingLook.bold = true;
  AttributedText text(std::string(heading) + "\r", headingLook);
  text.append(" ");
  return text;
}

ArchivedBytes archivedInfoText(const AttributedText& text) { return ArchivedBytes{encodeCbor(text.toValue())}; }

Expected<AttributedText> infoTextFromArchive(const ArchivedBytes& bytes) {
  Expected<Value> value = decodeCbor(bytes.bytes, infoTextLimits);
  if (!value) return unexpected(value.error().withContext("info text"));
  return AttributedText::fromValue(*value);
}

}  // namespace tessivane
