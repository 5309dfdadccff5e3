// ContentWindows - where the utility pane turns when no pane is active: the library window, whose
// view box holds the general help, and the main window, whose collection it then describes.
// Main thread.
#pragma once

namespace tessivane {

class WindowContent;

class ContentWindows {
public:
  virtual ~ContentWindows() = default;
  virtual WindowContent* libraryWindowContent() const = 0;
  virtual WindowContent* mainWindowContent() const = 0;

  // The application's windows: the main window is the active one when it shows a collection. Until
  // the library window has a view box, the main window's box stands in for it.
  static const ContentWindows& application();
};

}  // namespace tessivane
