// WindowContent - the content of a collection or library window, found from any of its widgets.
#include "tessivane/windows/library/WindowContent.h"

#include <QtWidgets/QWidget>

namespace tessivane {

WindowContent* WindowContent::ofWidget(const QWidget* widget) {
  return widget != nullptr ? dynamic_cast<WindowContent*>(widget->window()) : nullptr;
}

}  // namespace tessivane
