// SpectrumElementSpan - the span of whole spectrum elements in a window, searched once per byte.
#include "exchange/SpectrumElementSpan.h"

#include <algorithm>

#include "exchange/XMLImporter.h"

namespace tessivane {

// A tag search reads back as many bytes before its start as its longest tag has, and an end-tag
// search as many behind its end: a tag that a window cut is found by the next search from the
// window's end. So a window that held no tag lets the next search start where it ended.
std::optional<TagOffsets> SpectrumElementSpan::within(std::uint64_t windowEnd) {
  if (!firstStart_) {
    firstStart_ = scanner_.firstTagOffsets(XMLImporter::fragmentSpectrumStartTag, XMLImporter::spectrumStartTag,
                                           startSearchFrom_, windowEnd);
    if (!firstStart_) {
      startSearchFrom_ = std::max(startSearchFrom_, windowEnd);
      return std::nullopt;
    }
    endSearchFrom_ = firstStart_->end;
  }
  const std::optional<TagOffsets> lastEnd =
      scanner_.lastTagOffsets(XMLImporter::fragmentSpectrumEndTag, XMLImporter::spectrumEndTag, endSearchFrom_, windowEnd);
  if (!lastEnd) {
    endSearchFrom_ = std::max(endSearchFrom_, windowEnd);
    return std::nullopt;
  }
  return TagOffsets{firstStart_->begin, lastEnd->end};
}

void SpectrumElementSpan::restartAt(std::uint64_t position) {
  startSearchFrom_ = position;
  firstStart_.reset();
}

}  // namespace tessivane
