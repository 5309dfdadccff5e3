// BoxedRecord - a plain record carried as bytes under a type-encoding string such as
// "{Interval=dd}", so that it can travel in arrays, dictionaries and archives.
//
// The owner of each record type registers its encoding and size with ArchiveRegistry and
// packs the fields with RecordPacking.
#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

struct BoxedRecord {
  std::string typeEncoding;
  Data bytes;

  friend auto operator<=>(const BoxedRecord&, const BoxedRecord&) = default;
};

// The record's name in a type encoding: "Interval" for "{Interval=dd}"; empty when the text is
// not of the form "{name=...}".
std::string_view recordTypeName(std::string_view typeEncoding);

}  // namespace tessivane
