// DrawingArchive - how the drawing layer's values go into keyed archives and come back: graphics
// (a path, a string, attributed text or an image as PNG), optional colours, text attributes and
// shadows, each checked by type when read. registerDrawingArchiveTypes() adds the drawables and
// graphic types to a registry; programs call it at start.
#pragma once

#include <optional>
#include <string_view>

#include "foundations/Color.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/core/Error.h"
#include "platform/text/AttributedText.h"
#include "tessivane/drawing/DrawShadow.h"
#include "tessivane/drawing/Graphic.h"

namespace tessivane {

class KeyedArchiver;
class KeyedUnarchiver;

void registerDrawingArchiveTypes(ArchiveRegistry& registry = ArchiveRegistry::shared());

// A graphic as an archive value: none as an empty value, a string as a string, the others as
// objects of the types "BezierPath", "AttributedText" and "Image".
ArchiveValue archiveValueOfGraphic(const Graphic& graphic);
// The graphic under key; an archived value of none of the permitted kinds answers none (the caller
// keeps the stored kind); a damaged permitted value is an error.
Expected<Graphic> decodeGraphic(KeyedUnarchiver& unarchiver, std::string_view key);

// Absent colours are written as empty values and come back as none.
void encodeOptionalColor(KeyedArchiver& archiver, std::string_view key, const std::optional<Color>& color);
Expected<std::optional<Color>> decodeOptionalColor(KeyedUnarchiver& unarchiver, std::string_view key);

void encodeTextAttributes(KeyedArchiver& archiver, std::string_view key, const TextAttributes& attributes);
Expected<TextAttributes> decodeTextAttributes(KeyedUnarchiver& unarchiver, std::string_view key);

// Written only when present (the caller decides); absent or empty reads as none.
void encodeShadow(KeyedArchiver& archiver, std::string_view key, const DrawShadow& shadow);
Expected<std::optional<DrawShadow>> decodeShadow(KeyedUnarchiver& unarchiver, std::string_view key);

// Reads key as a number when present (an integer counts), else fallback; any other kind is an error.
Expected<double> decodeDoubleOr(KeyedUnarchiver& unarchiver, std::string_view key, double fallback);
Expected<bool> decodeBoolOr(KeyedUnarchiver& unarchiver, std::string_view key, bool fallback);
Expected<std::int64_t> decodeIntegerOr(KeyedUnarchiver& unarchiver, std::string_view key, std::int64_t fallback);

}  // namespace tessivane
