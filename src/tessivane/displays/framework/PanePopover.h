// PanePopover - the one-line popover a pane shows below a point of its own: a frameless tool tip
// window, made on first use, sized to its text, shown without taking the focus.
// Main thread only.
#pragma once

#include <memory>

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QLabel;

namespace tessivane {

class PanePopover {
public:
  // Shows text centred below anchor, a rectangle in over's coordinates.
  void show(const QString& text, const QWidget& over, const QRectF& anchor);
  void close();
  // The popover's window, nullptr until it first shows.
  QWidget* window() const { return window_.get(); }

private:
  void make();

  std::unique_ptr<QWidget> window_;
  QLabel* text_ = nullptr;
};

}  // namespace tessivane
