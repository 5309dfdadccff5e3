// NamedColors - the named colours of the user interface in the light and the dark appearance:
// text, backgrounds, controls, links, the eight system colours and the colour of inactive panes.
// Named colours in settings and archives (Color) become Qt colours here. Main thread.
#pragma once

#include <QtGui/QColor>

#include "foundations/Color.h"

namespace tessivane {

class NamedColors {
public:
  static QColor color(NamedColor name, bool dark);
  // In the application's current appearance.
  static QColor color(NamedColor name);
  // A named colour in the given appearance, or the fixed sRGB colour.
  static QColor resolve(const Color& color, bool dark);
  static QColor resolve(const Color& color);
};

}  // namespace tessivane
