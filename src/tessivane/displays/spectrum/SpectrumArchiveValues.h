// SpectrumArchiveValues - the typed values in the archives of spectrum panes: rectangles as arrays
// of four finite numbers, stored objects named by the URI of their ID (resolved in the main context
// only; another store's URI or a missing object resolves to nothing).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/ArchiveValue.h"
#include "platform/core/Error.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class KeyedUnarchiver;

ArchiveValue archiveValueOfRect(const Rect& rect);
// An error for anything but four finite numbers.
Expected<Rect> rectOfArchiveValue(const ArchiveValue& value);
Expected<Rect> decodeRect(KeyedUnarchiver& unarchiver, std::string_view key);
Expected<std::vector<Rect>> decodeRects(KeyedUnarchiver& unarchiver, std::string_view key);


}  // namespace tessivane
