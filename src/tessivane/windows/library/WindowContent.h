// WindowContent - what a window showing a collection or the library offers the parts of its
// content: its view box, its utility pane and the object it shows. The top-level widget of such a
// window implements it. Main thread.
#pragma once

class QWidget;

namespace tessivane {

class ManagedObject;
class UtilityViewController;
class ViewBox;

class WindowContent {
public:
  virtual ~WindowContent() = default;
  virtual ViewBox* dataViewBox() const = 0;
  virtual UtilityViewController* utilityViewController() const = 0;
  // The stored object the window shows (for a window on a proxy, the real collection), or nullptr.
  virtual ManagedObject* contentRepresentedObject() const = 0;

  // The content of the window widget belongs to, or nullptr.
  static WindowContent* ofWidget(const QWidget* widget);
};

}  // namespace tessivane
