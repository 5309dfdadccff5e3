// AssistantIcons - the pictures the help sets in its text, drawn in code: the list and graphics
// toggle of a collection window ("ListGraphicsToggle") and its add and remove buttons
// ("AddCutButton"). Images are made at twice their size in points for sharp drawing; every picture
// fills its frame to its lowest row, so that where it sits can be seen.
#pragma once

#include <QtCore/QSizeF>
#include <QtGui/QImage>
#include <string_view>

namespace tessivane {

class AssistantIcons {
public:
  // The image of name; a null image for any other name.
  static QImage image(std::string_view name);
  // Its size in points (the empty size for an unknown name).
  static QSizeF sizeInPoints(std::string_view name);
};

}  // namespace tessivane
