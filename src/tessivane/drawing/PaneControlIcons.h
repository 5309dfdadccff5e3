// PaneControlIcons - the pictures of the pane controls, drawn in code: the mover ("ViewFrame-Icon"),
// the linker without and with links ("Link-Icon", "Linked-Icon"), the unlinker ("Unlink-Icon") and
// the image dragged by the linker ("Linking-Icon"). Each name has a shaded variant and a flat one
// whose name ends in "-17". Images are made at twice their size in points for sharp drawing.
#pragma once

#include <string_view>

#include <QtCore/QSizeF>
#include <QtGui/QImage>

namespace tessivane {

class PaneControlIcons {
public:
  static constexpr std::string_view moverImage = "ViewFrame-Icon";
  static constexpr std::string_view linkerImage = "Link-Icon";
  static constexpr std::string_view linkedImage = "Linked-Icon";
  static constexpr std::string_view unlinkerImage = "Unlink-Icon";
  static constexpr std::string_view linkingImage = "Linking-Icon";
  static constexpr std::string_view flatSuffix = "-17";

  // The image of name (with or without "-17"); a null image for any other name.
  static QImage image(std::string_view name);
  // Its size in points (the empty size for an unknown name).
  static QSizeF sizeInPoints(std::string_view name);
  // name, with "-17" appended unless threeD.
  static std::string imageName(std::string_view name, bool threeD);
};

}  // namespace tessivane
