// HiddenViewsPaneView - the column of thumbnail boxes of the hidden views pane, inside a scroll
// area that stands in the window's split view. Its width follows the scroll area's viewport, its
// height is what HiddenViewsColumn gives for its boxes (never lower than the viewport), and the boxes
// stand where that column puts them, in the order they were added.
//
// It tells its controller when it opens (its width leaves 0) and closes (its width reaches 0).
// Main thread.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QFrame;

namespace tessivane {

class HiddenViewsPaneController;

class HiddenViewsPaneView : public QWidget {
public:
  // controller may be nullptr: then opening and closing are told to nobody.
  explicit HiddenViewsPaneView(HiddenViewsPaneController* controller);

  HiddenViewsPaneController* viewController() const;
  // The boxes, in the order they were added.
  std::vector<QFrame*> boxes() const;
  void addBox(QFrame* box);
  // Takes box out and deletes it.
  void removeBox(QFrame* box);

  // Takes width and the containing height (the viewport's): tells the controller of an opening or
  // closing, then sizes the column and lays the boxes out.
  void setFrame(double width, double containingHeight);
  void layoutBoxes();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<HiddenViewsPaneController> controller_;
  double width_ = 0.0;
  double containingHeight_ = 0.0;
};

}  // namespace tessivane
