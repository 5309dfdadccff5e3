// ContentWindows - the library and main windows of the application.
#include "tessivane/windows/library/ContentWindows.h"

#include <QtWidgets/QApplication>

#include "tessivane/windows/library/WindowContent.h"

namespace tessivane {
namespace {

class ApplicationContentWindows final : public ContentWindows {
public:
  WindowContent* libraryWindowContent() const override { return mainWindowContent(); }
  // Looked up at each call, so the answer follows the user from window to window; activeWindow is
  // null while no window of the application is active.
  WindowContent* mainWindowContent() const override { return WindowContent::ofWidget(QApplication::activeWindow()); }
};

}  // namespace

const ContentWindows& ContentWindows::application() {
  // Made on the first call and shared by all callers; it holds no state.
  static const ApplicationContentWindows windows;
  return windows;
}

}  // namespace tessivane
