// Graphic - the kind of a graphic.
#include "tessivane/drawing/Graphic.h"

namespace tessivane {

GraphicClass graphicClassOf(const Graphic& graphic) {
  switch (graphic.index()) {
    case 1: return GraphicClass::path;
    case 2: return GraphicClass::plainString;
    case 3: return GraphicClass::attributedString;
    case 4: return GraphicClass::image;
    default: return GraphicClass::none;
  }
}

}  // namespace tessivane
