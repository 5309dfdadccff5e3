// ArchivedBytes - the stored bytes of an archived value whose class is not modelled yet.
//
// Transformable attributes (map data, ion sets, attributed text, colours, ...) hold their value as
// these opaque bytes until the value's own class and transformer take over the attribute.
#pragma once

#include "platform/core/Value.h"

namespace tessivane {

struct ArchivedBytes {
  Data bytes;
  friend bool operator==(const ArchivedBytes&, const ArchivedBytes&) = default;
};

}  // namespace tessivane
