// Graphic - what a primitive draws: nothing, a path, a plain string, attributed text or an image.
// The kind is numbered as archives store it; kind 5 ("illegal") names a graphic of no permitted
// kind, which exists only when read back from an archive and draws nothing.
#pragma once

#include <variant>

#include <QtCore/QString>
#include <QtGui/QImage>

#include "platform/text/AttributedText.h"
#include "tessivane/drawing/BezierPath.h"

namespace tessivane {

using Graphic = std::variant<std::monostate, BezierPath, QString, AttributedText, QImage>;

enum class GraphicClass : unsigned {
  none = 0,
  path = 1,
  plainString = 2,
  attributedString = 3,
  image = 4,
  illegal = 5,
};

GraphicClass graphicClassOf(const Graphic& graphic);

}  // namespace tessivane
