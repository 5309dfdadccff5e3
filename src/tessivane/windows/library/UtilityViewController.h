// UtilityViewController - the utility pane beside a window's content: the assistant in its upper
// half, the properties of the object in focus in its lower half, of equal height.
//
// Its represented object is the display manager of the pane last made active (the pane grid sets
// it). A manager puts its pane's help in the assistant and its represented object in the
// properties (a spectrum view by its spectrum, a chromatogram map by its chromatogram); none puts
// the library window's help there and the collection of the main window. The same manager again
// changes nothing. Main thread.
#pragma once

#include <QtCore/QPointer>
#include <memory>

class QWidget;

namespace tessivane {

class AssistantViewController;
class ContentWindows;
class DataPropertiesViewController;
class DisplayPane_DisplayManager;
class ManagedObject;
struct RepresentedObject;

class UtilityViewController {
public:
  explicit UtilityViewController(const ContentWindows& windows);
  ~UtilityViewController();
  UtilityViewController(const UtilityViewController&) = delete;
  UtilityViewController& operator=(const UtilityViewController&) = delete;

  // The pane, made on the first call: the two views stacked; the caller places it (the controller
  // deletes it).
  QWidget* view();
  AssistantViewController& assistantViewController();
  DataPropertiesViewController& propertiesViewController();

  // The manager last set; nullptr once it is gone.
  DisplayPane_DisplayManager* representedObject() const;
  void setRepresentedObject(DisplayPane_DisplayManager* manager);

  // The stored object the properties show for a display's object: a spectrum view's spectrum, a
  // chromatogram map's chromatogram, else the object itself (none for an object outside the store).
  static ManagedObject* describedObjectOf(const RepresentedObject& object);

private:
  const ContentWindows& windows_;
  std::unique_ptr<AssistantViewController> assistant_;
  std::unique_ptr<DataPropertiesViewController> properties_;
  QPointer<QWidget> view_;
  std::weak_ptr<DisplayPane_DisplayManager> represented_;
  bool representsManager_ = false;
};

}  // namespace tessivane
