// TouchStrip - the tool bar at the bottom of a collection or viewer window that stands in for the
// touch bar: it shows the window's bar (its view toggles) and, where that bar names the other-items
// proxy, the bar of the first responder's pane, as TouchBarLayout composes them.
//
// Buttons show their title or their template image (TouchStripIcons), pressed while their state is
// on; groups stand inline, a
// popover is a tool button that opens a pop-up strip of its bar's items on press (so pressing and
// holding opens it too), a slider is a compact QSlider whose value, scaled to the item's range, the
// sender carries as its property "doubleValue"; it sends as it moves and once more when the mouse
// lets it go, then with its property "mouseUp" set. An item sends its selector to the responder that
// made it, or along the responder chain when that one does not answer it; nothing once its maker
// is gone. A slider's receiver may aim it elsewhere by setting its properties "touchStripAction" (a
// selector) and "touchStripTarget" (a QPointer<QObject> to a responder; without one, the chain).
//
// The strip rebuilds on the next pass of the event loop when an owner it shows discards its bar or
// ends, when the focus moves within its window, when a bar's arrangement in the user defaults
// changes and when the palette changes; never inside an item's own action. Its context menu hides
// it and opens the customisation dialog. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QToolBar>

#include "platform/observe/Subscription.h"
#include "tessivane/ui/rules/TouchBarLayout.h"

class QAction;

namespace tessivane {

class Responder;
class TouchBarOwner;
class TouchStripCustomizationDialog;
class UserDefaults;

class TouchStrip final : public QToolBar {
public:
  // The action the View menu's "Customise Touch Strip..." sends along the responder chain.
  static constexpr std::string_view customizeSelector = "toggleTouchBarCustomizationPalette:";
  static constexpr const char* sliderValueProperty = "doubleValue";
  static constexpr const char* sliderReleasedProperty = "mouseUp";
  static constexpr const char* sliderActionProperty = "touchStripAction";
  static constexpr const char* sliderTargetProperty = "touchStripTarget";
  static constexpr int sliderSteps = 1000;

  explicit TouchStrip(UserDefaults& defaults, QWidget* parent = nullptr);
  ~TouchStrip() override;

  // The owner of the window's bar, at the back of the chain, and the responder its items go to;
  // nullptr for none.
  void setWindowBarOwner(TouchBarOwner* owner, Responder* target);
  // Rebuilds on the next pass of the event loop, once for any number of requests.
  void setNeedsRebuild();
  bool needsRebuild() const { return rebuildPending_; }
  // Rebuilds now from the window's bar and the owners in the responder chain of the window's focus
  // widget.
  void rebuild();

  const TouchBarLayout& layout() const { return layout_; }
  // The widget shown now for the item identifier (a button, a group, a popover's button, a slider);
  // items inside a popover are found in its pop-up strip. nullptr for none.
  QWidget* itemWidget(std::string_view identifier) const;
  // The pop-up strip of a popover item, or nullptr.
  QWidget* popupStrip(std::string_view popoverIdentifier) const;

  // Opens, window-modal, the dialog that arranges the customisable bars shown now.
  TouchStripCustomizationDialog* openCustomization();

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  std::vector<TouchBarOwner*> ownerChain();
  QWidget* makeItemWidget(const ShownTouchBarItem& shown, QWidget* parent);
  QWidget* makeButton(const ShownTouchBarItem& shown, QWidget* parent);
  QWidget* makeGroup(const ShownTouchBarItem& shown, QWidget* parent);
  QWidget* makePopover(const ShownTouchBarItem& shown, QWidget* parent);
  QWidget* makeSlider(const ShownTouchBarItem& shown, QWidget* parent);
  void send(const ShownTouchBarItem& shown, QObject* sender);

  UserDefaults& defaults_;
  TouchBarOwner* windowOwner_ = nullptr;
  Responder* windowTarget_ = nullptr;
  std::map<const TouchBarOwner*, Responder*> targets_;
  TouchBarLayout layout_;
  QPointer<QWidget> content_;
  QAction* contentAction_ = nullptr;
  std::vector<Subscription> watches_;
  Subscription defaultsWatch_;
  bool rebuildPending_ = false;
};

}  // namespace tessivane
