// PaneZoomWindow - the window that shows a pane as large as its window while "z" is held: a display
// of the pane's stored object of its own, or a copy of the pane (for a model, or a kind that zooms
// by copy), which grows from the pane to the window's frame as it fades in. It opens and closes on
// the viewer pane, and the pane's manager hears when it ends. Owned by its pane; main thread only.
#pragma once

#include <memory>

class QWidget;

namespace tessivane {

class DisplayPane;
class PaneWindow;

class PaneZoomWindow {
public:
  static constexpr double animationSeconds = 0.25;

  explicit PaneZoomWindow(DisplayPane& pane);
  ~PaneZoomWindow();

  // Nothing while one is open, or without a collection, a manager, window services or a shown
  // object.
  void open();
  // Closes the window when there is one, then ends the zoom in any case.
  void close();
  bool isOpen() const { return open_; }
  QWidget* window() const;
  PaneWindow* controller() const { return window_.get(); }

private:
  void ended();

  DisplayPane& pane_;
  bool open_ = false;
  std::unique_ptr<PaneWindow> window_;
};

}  // namespace tessivane
