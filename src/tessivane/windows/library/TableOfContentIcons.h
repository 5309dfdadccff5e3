// TableOfContentIcons - the icons of the source list's rows, drawn in code: the five library
// entries ("Spectrum-Icon", "Chromatogram-Icon", "DatabaseSearch-Icon", "Table-Icon",
// "ObjectStore-Icon") and the collections ("DataCollection-Icon"), each shaded ("3D") or, with the
// "-17" suffix, flat. Main thread.
#pragma once

#include <QtCore/QSizeF>
#include <QtGui/QImage>
#include <string_view>

namespace tessivane {

class TableOfContentIcons {
public:
  // The image of name at size points, made at twice that for sharp drawing; a null image for any
  // other name.
  static QImage image(std::string_view name, QSizeF size);
};

}  // namespace tessivane
