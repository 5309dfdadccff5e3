// SpectrumElementSpan - finds, in a window of a ruvXML run file that grows or moves on, the span from
// the first spectrum start tag to the last spectrum end tag, reading each byte of the file once:
// it remembers how far its searches have come, so a window that grows past an element longer
// than itself (or past a long stretch without spectra) searches only the bytes it gained.
#pragma once

#include <cstdint>
#include <optional>

#include "exchange/TagOffsetSearch.h"

namespace tessivane {

class XMLImporter;

class SpectrumElementSpan {
public:
  SpectrumElementSpan(const XMLImporter& scanner, std::uint64_t from) : scanner_(scanner), startSearchFrom_(from) {}

  // From the first start tag at or behind the search's start to the last end tag before
  // windowEnd; nullopt while no whole element lies in the bytes searched so far.
  std::optional<TagOffsets> within(std::uint64_t windowEnd);
  // The next span begins at or behind position.
  void restartAt(std::uint64_t position);

private:
  const XMLImporter& scanner_;
  std::uint64_t startSearchFrom_;
  std::optional<TagOffsets> firstStart_;
  std::uint64_t endSearchFrom_ = 0;
};

}  // namespace tessivane
