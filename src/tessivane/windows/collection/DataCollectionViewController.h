// DataCollectionViewController - the content of a collection window: one data collection, or a
// proxy standing for one, shown in a view box as a list or as the grid of panes, and beside the box
// in a split view the utility pane (properties and assistant) and the hidden views pane, which the
// open and close actions show and collapse by moving the split view's dividers. The hidden views
// pane follows the grid's hidden panes once the grid is made.
//
// The style switch is two checkable tool buttons in an exclusive group (id 0 list, 1 graphics);
// without a switch the grid shows. setupViewBox presents the chosen style: the list clears the
// grid's active pane, the grid gives its active pane focus; both then show the collection's
// properties, write the view box's help, take focus and save the application's work.
//
// A proxy shown here stays among its collection's proxies while it is shown; once replaced (or
// with this controller) it lets go of them.
//
// It makes the window's bar on the touch strip (the viewer group, then the active pane's items) and
// answers its three buttons: the style switch, the assistant and the hidden views pane. Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include <QtCore/QPointer>

#include "tessivane/ui/Responder.h"
#include "tessivane/ui/rules/TouchBarOwner.h"
#include "tessivane/windows/collection/CollectionWindowEnvironment.h"

class QButtonGroup;
class QSplitter;
class QWidget;

namespace tessivane {

class DataCollection;
class DataCollectionGraphicsViewController;
class DataCollectionListViewController;
class HiddenViewsPaneController;
class DataCollectionProxy;
class PaneArrangement;
class UtilityViewController;
class ViewBox;

class DataCollectionViewController : public TouchBarOwner, public Responder {
public:
  enum class Style { list = 0, graphics = 1 };
  enum class StyleSwitch { none, shown };

  static constexpr std::string_view toggleStyleOfViewSelector = "toggleStyleOfView:";
  static constexpr std::string_view toggleAssistantViewSelector = "toggleAssistantView:";
  static constexpr std::string_view toggleHiddenViewsSelector = "toggleHiddenViews:";

  DataCollectionViewController(CollectionWindowEnvironment environment, StyleSwitch styleSwitch);
  ~DataCollectionViewController() override;
  DataCollectionViewController(const DataCollectionViewController&) = delete;
  DataCollectionViewController& operator=(const DataCollectionViewController&) = delete;

  // The content: the style switch above the split view; made on the first call, owned here until a
  // window takes it.
  QWidget* view();

  // ---- What is shown: a collection of the store, or a proxy (nullptr: nothing).
  void setRepresentedObject(DataCollection* collection);
  void setRepresentedObject(std::shared_ptr<DataCollectionProxy> proxy);
  const std::shared_ptr<DataCollectionProxy>& representedProxy() const { return proxy_; }
  // The collection shown (the real one behind a proxy), or nullptr.
  DataCollection* displayedDataCollection() const;
  // The arrangement the grid shows, or nullptr.
  const std::shared_ptr<PaneArrangement>& representedArrangement() const { return arrangement_; }

  virtual void setupViewBox();
  void dataViewStyleButtonClicked() { setupViewBox(); }
  Style style() const;

  // ---- The side panes; each does nothing with fewer than three subviews in the split view.
  void openDataCollectionAssistantView();
  void closeDataCollectionAssistantView();
  void openHiddenViewsPane();
  void closeHiddenViewsPane();

  // ---- Parts
  ViewBox* dataViewBox() const { return box_; }
  QSplitter* dataCollectionSplitView() const { return splitter_; }
  QButtonGroup* dataViewStyleButton() const { return styleButtons_; }
  // The widget holding the style switch's buttons, or nullptr without a switch.
  QWidget* dataViewStyleControl() const { return styleControl_; }
  UtilityViewController& utilityViewController() const { return *utility_; }
  QWidget* hiddenViewsPane() const { return hiddenViewsPane_; }
  HiddenViewsPaneController& hiddenViewsPaneController() const { return *hiddenViews_; }
  // The grid, made on first request (nullptr while nothing is shown).
  DataCollectionGraphicsViewController* graphicViewController();
  DataCollectionListViewController& listViewController() const { return *list_; }

  // ---- The touch strip and the view toggles
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;
  // Selects the other style (the list when none is selected) and shows it; nothing without a switch.
  virtual void toggleStyleOfView(QObject* sender);
  // Closes the assistant when its pane is wider than 0, else opens it.
  void toggleAssistantView(QObject* sender);
  // Closes the hidden views pane when it is wider than 5, else opens it.
  void toggleHiddenViews(QObject* sender);
  // The style switch's selected segment: 0 list, 1 panes, WindowTouchBar::noSegment for none.
  int selectedStyleSegment() const;
  // The four side pane actions (the Window menu's items) and the three toggles, as actions of the
  // window's responder chain.
  // Beside its own actions, the create actions of the grid's view: an empty grid has no pane to be
  // the first responder, and the window's chain comes here. Performed while the list shows, they
  // show the grid first.
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  std::optional<TouchBar> makeTouchBar() override;
  // The view put first in the split view, left of the view box (the library's source list); none
  // for a collection's window. Called once, while the view is built.
  virtual QWidget* makeLeadingSplitView() { return nullptr; }
  const CollectionWindowEnvironment& environment() const { return environment_; }
  // Gives the content's view the focus.
  void focusContent();

private:
  void buildView();
  void show(std::shared_ptr<PaneArrangement> arrangement, std::shared_ptr<DataCollectionProxy> proxy);
  void moveDivider(std::size_t divider, double position);

  CollectionWindowEnvironment environment_;
  StyleSwitch styleSwitch_;
  std::unique_ptr<UtilityViewController> utility_;
  std::unique_ptr<DataCollectionListViewController> list_;
  std::unique_ptr<HiddenViewsPaneController> hiddenViews_;
  std::unique_ptr<DataCollectionGraphicsViewController> grid_;
  // The grid's view, made when it is not yet; nullptr without a collection.
  Responder* gridView() const;
  std::shared_ptr<PaneArrangement> arrangement_;
  std::shared_ptr<DataCollectionProxy> proxy_;
  QPointer<QWidget> view_;
  QSplitter* splitter_ = nullptr;
  ViewBox* box_ = nullptr;
  QWidget* hiddenViewsPane_ = nullptr;
  QButtonGroup* styleButtons_ = nullptr;
  QWidget* styleControl_ = nullptr;
};

}  // namespace tessivane
