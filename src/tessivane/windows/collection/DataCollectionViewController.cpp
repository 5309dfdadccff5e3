/*
 * Runs the content of a collection window: a splitter with an optional leading view, a box showing
 * either the list or the pane grid, the utility pane and the hidden views pane.
 * setRepresentedObject finds an arrangement, and show hands it to the list and to an existing
 * grid. setupViewBox then fills the box, so it has to follow. Widgets are made on the first call
 * of view(), the grid on the first call of graphicViewController() with an arrangement set.
 * Actions either move dividers and switch the style here or go to the grid's view.
 */
#include "tessivane/windows/collection/DataCollectionViewController.h"

#include <algorithm>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "platform/core/Log.h"
#include "stored/DataCollection.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/DataCollectionProxy.h"
#include "tessivane/windows/collection/HiddenViewsPaneController.h"
#include "tessivane/windows/collection/PaneCreateActions.h"
#include "tessivane/windows/collection/rules/CollectionSplitRules.h"
#include "tessivane/windows/collection/rules/WindowTouchBar.h"
#include "tessivane/windows/library/AssistantViewController.h"
#include "tessivane/windows/library/ContentWindows.h"
#include "tessivane/windows/library/DataPropertiesViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/ViewBox.h"

namespace tessivane {

namespace {
// A missing widget gives an empty rectangle. geometry() is relative to the parent widget, so the
// frames of the panes in the splitter share one coordinate system and can be combined into divider
// positions.
Rect frameOf(const QWidget* widget) {
  if (widget == nullptr) return Rect{};
  const QRect frame = widget->geometry();
  return Rect{static_cast<double>(frame.x()), static_cast<double>(frame.y()), static_cast<double>(frame.width()),
              static_cast<double>(frame.height())};
}
}  // namespace

// The initializers read environment_ and not the parameter, which has been moved from;
// environment_ therefore has to be declared before utility_ in the class. Without content windows
// in the environment, the application's own are used.
DataCollectionViewController::DataCollectionViewController(CollectionWindowEnvironment environment, StyleSwitch styleSwitch)
    : environment_(std::move(environment)),
      styleSwitch_(styleSwitch),
      utility_(std::make_unique<UtilityViewController>(environment_.contentWindows != nullptr ? *environment_.contentWindows
                                                                                              : ContentWindows::application())),
      list_(std::make_unique<DataCollectionListViewController>()),
      hiddenViews_(std::make_unique<HiddenViewsPaneController>()) {
  hiddenViews_->setAssistant(&utility_->assistantViewController());
  // Copied when set, so that an empty function does not replace what the list's services hold.
  if (environment_.setDataEntryWindowController)
    list_->services().setDataEntryWindowController = environment_.setDataEntryWindowController;
  list_->services().paneRequests = environment_.paneRequests;
  // Panes added from the list are shown: the grid takes the list's place.
  list_->setPanesAddedHandler([this] {
    // Nothing to do while the grid is already the chosen style. Without style buttons style() says
    // graphics too, and there is no button to check.
    if (styleButtons_ == nullptr || style() == Style::graphics) return;
    // setChecked does not emit idClicked, so setupViewBox has to be called by hand. It comes
    // second because it reads the style from the checked button.
    styleButtons_->button(static_cast<int>(Style::graphics))->setChecked(true);
    setupViewBox();
  });
}

// The grid detaches its panes before the proxy, and with it its arrangement, goes; the utility pane
// lets go of the active pane's manager after it.
DataCollectionViewController::~DataCollectionViewController() {
  // The box lets go of the list or grid it presents while both still exist, and the hidden views
  // pane lets go of the grid before grid_ is reset.
  if (box_ != nullptr) box_->setPresentedViewController(nullptr);
  hiddenViews_->setRepresentedObject(nullptr);
  grid_.reset();
  list_.reset();
  arrangement_.reset();
  proxy_.reset();
  // Deletes the splitter with it, and the box and side pane widgets inside. The controllers of the
  // two side panes go after their widgets.
  delete view_.data();
  hiddenViews_.reset();
  utility_.reset();
}

// Builds the widgets on first use. Methods that touch the splitter or the box call this first,
// since those pointers are set in buildView.
QWidget* DataCollectionViewController::view() {
  if (view_ == nullptr) buildView();
  return view_;
}

void DataCollectionViewController::buildView() {
  view_ = new QWidget;
  view_->setFocusPolicy(Qt::ClickFocus);
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (styleSwitch_ == StyleSwitch::shown) {
    styleControl_ = new QWidget(view_);
    auto* bar = new QHBoxLayout(styleControl_);
    bar->setContentsMargins(4, 2, 4, 2);
    styleButtons_ = new QButtonGroup(view_);
    styleButtons_->setExclusive(true);
    const struct {
      Style style;
      const char* title;
    } buttons[] = {{Style::list, "List"}, {Style::graphics, "Panes"}};
    for (const auto& button : buttons) {
      auto* toolButton = new QToolButton(styleControl_);
      toolButton->setText(QString::fromLatin1(button.title));
      toolButton->setCheckable(true);
      // The button's id is the value of its style, which lets style() and selectedStyleSegment()
      // work from checkedId() directly.
      styleButtons_->addButton(toolButton, static_cast<int>(button.style));
      bar->addWidget(toolButton);
    }
    bar->addStretch(1);
    // The panes are the style at the start. The group is exclusive, so from here on one button is
    // checked.
    styleButtons_->button(static_cast<int>(Style::graphics))->setChecked(true);
    QObject::connect(styleButtons_, &QButtonGroup::idClicked, view_, [this](int) { dataViewStyleButtonClicked(); });
    layout->addWidget(styleControl_);
  }
  splitter_ = new QSplitter(Qt::Horizontal, view_);
  // The leading view may be missing, which shifts the others: the box is at index 0 without it and
  // at 1 with it. That is why the box's index is looked up below.
  QWidget* leading = makeLeadingSplitView();
  if (leading != nullptr) splitter_->addWidget(leading);
  box_ = new ViewBox(splitter_);
  hiddenViewsPane_ = hiddenViews_->view();
  splitter_->addWidget(box_);
  splitter_->addWidget(utility_->view());
  splitter_->addWidget(hiddenViewsPane_);
  // A pane has to be collapsible to be given width 0; otherwise the splitter would hold it at its
  // minimum size.
  for (int index = 0; index < splitter_->count(); ++index) splitter_->setCollapsible(index, true);
  const int boxIndex = splitter_->indexOf(box_);
  // The box alone stretches, so a wider window gives its extra width to the content and not to the
  // side panes.
  for (int index = 0; index < splitter_->count(); ++index) splitter_->setStretchFactor(index, index == boxIndex ? 1 : 0);
  // The side panes start collapsed; a leading view keeps its own width.
  QList<int> sizes(splitter_->count(), 0);
  if (leading != nullptr) sizes[0] = std::max(1, leading->sizeHint().width());
  // For a view 900 wide and a leading view of 200 the sizes are 200, 700, 0, 0. Without a leading
  // view sizes[0] is the box's own entry, still 0 here, and the result is 900, 0, 0. At least 1 is
  // kept because 0 would collapse the pane.
  sizes[boxIndex] = std::max(1, view_->width() - sizes[0]);
  splitter_->setSizes(sizes);
  layout->addWidget(splitter_, 1);
}

// ---- What is shown

void DataCollectionViewController::setRepresentedObject(DataCollection* collection) {
  // Stays null for a null collection, one without a context, or one whose context has no panes
  // kept for it. show then clears the display.
  std::shared_ptr<PaneArrangement> arrangement;
  if (collection != nullptr && collection->managedObjectContext() != nullptr)
    if (ArrangedCollectionPanes* panes = ArrangedCollectionPanes::of(*collection->managedObjectContext()))
      arrangement = panes->arrangementOf(*collection);
  // A null collection is a plain request to show nothing and is not logged.
  if (collection != nullptr && arrangement == nullptr)
    logWarning(windowsLogCategory, "A collection window shows nothing: the collection's panes are not kept by its store");
  show(std::move(arrangement), nullptr);
}

void DataCollectionViewController::setRepresentedObject(std::shared_ptr<DataCollectionProxy> proxy) {
  // The arrangement is taken out first, because proxy is moved from in the next statement.
  std::shared_ptr<PaneArrangement> arrangement = proxy != nullptr ? proxy->arrangement() : nullptr;
  show(std::move(arrangement), std::move(proxy));
}

// The grid and the list take the new arrangement before the old proxy goes, so that its panes are
// handed back and its arrangement leaves the collection's proxies with it.
void DataCollectionViewController::show(std::shared_ptr<PaneArrangement> arrangement, std::shared_ptr<DataCollectionProxy> proxy) {
  list_->setRepresentedObject(arrangement);
  if (grid_ != nullptr) {
    // An existing grid is kept and given the new arrangement. When there is none, nothing is made
    // here; graphicViewController makes it when it is first needed.
    if (arrangement != nullptr) {
      grid_->setRepresentedObject(arrangement);
    } else {
      // A grid cannot stay without an arrangement. The box and the hidden views pane drop their
      // pointers to it before it is destroyed.
      if (box_ != nullptr && box_->presentedViewController() == grid_.get()) box_->setPresentedViewController(nullptr);
      hiddenViews_->setRepresentedObject(nullptr);
      grid_.reset();
    }
  }
  // These assignments release the old arrangement and proxy, so they stay at the end, after list
  // and grid have moved over.
  arrangement_ = std::move(arrangement);
  proxy_ = std::move(proxy);
}

DataCollection* DataCollectionViewController::displayedDataCollection() const {
  return arrangement_ != nullptr ? arrangement_->collection() : nullptr;
}

// Gives the grid, making and wiring it on first use; null as long as there is no arrangement. The
// hidden views pane is told here, since it has to know the new grid object.
DataCollectionGraphicsViewController* DataCollectionViewController::graphicViewController() {
  if (grid_ == nullptr && arrangement_ != nullptr) {
    grid_ = std::make_unique<DataCollectionGraphicsViewController>(arrangement_);
    grid_->setUtilityViewController(utility_.get());
    grid_->setMainMenuController(environment_.mainMenuController);
    hiddenViews_->setRepresentedObject(grid_.get());
  }
  return grid_.get();
}

// Graphics is the answer unless the list button is checked, which covers a hidden style switch and
// a view not built yet.
DataCollectionViewController::Style DataCollectionViewController::style() const {
  if (styleButtons_ != nullptr && styleButtons_->checkedId() == static_cast<int>(Style::list)) return Style::list;
  return Style::graphics;
}

// ---- The view box

void DataCollectionViewController::setupViewBox() {
  // The arrangement has to be set before this call; it also guarantees that the grid fetched below
  // is not null.
  if (arrangement_ == nullptr) return;
  view();
  DataCollectionGraphicsViewController* grid = graphicViewController();
  list_->setRepresentedObject(arrangement_);
  if (style() == Style::list) {
    // Presenting again what is already shown is avoided, so a repeated call leaves the box's
    // content in place.
    if (box_->presentedViewController() != list_.get()) box_->setPresentedViewController(list_.get());
    list_->reloadData();
    // While the list is shown, no pane of the grid counts as active.
    grid->setActiveView(nullptr);
  } else {
    if (box_->presentedViewController() != grid) box_->setPresentedViewController(grid);
    if (DisplayPane* active = grid->activeView(); active != nullptr && active->focusPolicy() != Qt::NoFocus) active->setFocus();
  }
  // Follows the collection on each call, so the properties match the arrangement in the box.
  utility_->propertiesViewController().setRepresentedObject(displayedDataCollection());
  box_->updateAssistantInfo();
  discardTouchBar();
  focusContent();
  // The environment may leave this function empty, and calling an empty std::function would throw.
  if (environment_.autosave) environment_.autosave();
}

void DataCollectionViewController::focusContent() {
  // Does not build the view: before view() has run there is nothing to focus.
  if (view_ != nullptr) view_->setFocus(Qt::OtherFocusReason);
}

// ---- The side panes

void DataCollectionViewController::moveDivider(std::size_t divider, double position) {
  // Needs the splitter, so callers run view() first. The sizes are copied into a std::vector
  // because the split rules work on that type, and the result is copied back for Qt.
  const std::vector<int> before = [this] { const QList<int> sizes = splitter_->sizes(); return std::vector<int>(sizes.begin(), sizes.end()); }();
  const std::vector<int> after = CollectionSplitRules::sizesWithDividerAt(before, splitter_->handleWidth(), divider, position);
  splitter_->setSizes(QList<int>(after.begin(), after.end()));
}

void DataCollectionViewController::openDataCollectionAssistantView() {
  view();
  const auto divider = CollectionSplitRules::dividerBeforeUtilityPane(static_cast<std::size_t>(splitter_->count()));
  // The rules may name no divider for the present number of panes; the splitter is then left
  // alone.
  if (!divider) return;
  moveDivider(*divider, CollectionSplitRules::openedAssistantPosition(frameOf(box_)));
  // The box's help is the fallback. If the environment names a current grid with an active pane,
  // that pane's help is shown instead; that grid need not be the one of this controller.
  AssistantInfoSource* source = box_;
  if (environment_.currentDataCollectionGraphicViewController)
    if (DataCollectionGraphicsViewController* current = environment_.currentDataCollectionGraphicViewController())
      if (DisplayPane* active = current->activeView()) source = active;
  utility_->assistantViewController().setRepresentedObject(source);
}

void DataCollectionViewController::closeDataCollectionAssistantView() {
  view();
  const auto divider = CollectionSplitRules::dividerBeforeUtilityPane(static_cast<std::size_t>(splitter_->count()));
  if (!divider) return;
  // The frames are read at the time of the call, so widths the user has dragged since are taken
  // into account.
  moveDivider(*divider, CollectionSplitRules::closedAssistantPosition(frameOf(box_), frameOf(utility_->view())));
}

void DataCollectionViewController::openHiddenViewsPane() {
  view();
  const auto divider = CollectionSplitRules::dividerBeforeHiddenViewsPane(static_cast<std::size_t>(splitter_->count()));
  if (!divider) return;
  moveDivider(*divider, CollectionSplitRules::openedHiddenViewsPosition(frameOf(box_), frameOf(utility_->view())));
}

namespace {

// The actions handled here and not by the grid. respondsToAction, validateAction and performAction
// all rely on this test, so a new action has to be added both here and to the chain in
// performAction.
bool isOwnAction(std::string_view selector) {
  return selector == MainMenu::openDataCollectionAssistantViewSelector || selector == MainMenu::closeDataCollectionAssistantViewSelector ||
         selector == MainMenu::openHiddenViewsPaneSelector || selector == MainMenu::closeHiddenViewsPaneSelector ||
         selector == DataCollectionViewController::toggleStyleOfViewSelector ||
         selector == DataCollectionViewController::toggleAssistantViewSelector ||
         selector == DataCollectionViewController::toggleHiddenViewsSelector;
}

}  // namespace

Responder* DataCollectionViewController::gridView() const {
  // The cast is needed because fetching the grid may create it. Asking whether an action is valid
  // can therefore make the grid, even while the list is shown.
  DataCollectionGraphicsViewController* grid = const_cast<DataCollectionViewController*>(this)->graphicViewController();
  return grid != nullptr ? grid->view() : nullptr;
}

bool DataCollectionViewController::respondsToAction(std::string_view selector) const {
  // The menu's pane actions need a collection to put the pane into; the own actions are answered
  // without one.
  return isOwnAction(selector) || (PaneCreateActions::isMenuAction(selector) && displayedDataCollection() != nullptr);
}

bool DataCollectionViewController::validateAction(std::string_view selector) const {
  if (isOwnAction(selector)) return true;
  const Responder* grid = gridView();
  // Whether a pane can be made is the grid's decision; without an arrangement there is no grid and
  // the answer is no.
  return grid != nullptr && grid->validateAction(selector);
}

void DataCollectionViewController::performAction(std::string_view selector, QObject* sender) {
  if (!isOwnAction(selector)) {
    Responder* grid = gridView();
    // Validated before the style is switched, so that a refused action does not take the list away
    // from the user.
    if (grid == nullptr || !grid->validateAction(selector)) return;
    if (styleButtons_ != nullptr && style() == Style::list) {
      // A new pane would not be seen behind the list, so the grid is brought into the box before
      // it performs the action.
      styleButtons_->button(static_cast<int>(Style::graphics))->setChecked(true);
      setupViewBox();
    }
    grid->performAction(selector, sender);
    return;
  }
  if (selector == MainMenu::openDataCollectionAssistantViewSelector) openDataCollectionAssistantView();
  else if (selector == MainMenu::closeDataCollectionAssistantViewSelector) closeDataCollectionAssistantView();
  else if (selector == MainMenu::openHiddenViewsPaneSelector) openHiddenViewsPane();
  else if (selector == MainMenu::closeHiddenViewsPaneSelector) closeHiddenViewsPane();
  else if (selector == toggleStyleOfViewSelector) toggleStyleOfView(sender);
  else if (selector == toggleAssistantViewSelector) toggleAssistantView(sender);
  else if (selector == toggleHiddenViewsSelector) toggleHiddenViews(sender);
}

void DataCollectionViewController::closeHiddenViewsPane() {
  view();
  const auto divider = CollectionSplitRules::dividerBeforeHiddenViewsPane(static_cast<std::size_t>(splitter_->count()));
  if (!divider) return;
  moveDivider(*divider, CollectionSplitRules::closedHiddenViewsPosition(frameOf(box_), frameOf(utility_->view()),
                                                                        frameOf(hiddenViewsPane_)));
  // The divider leaves the closed pane as wide as the handles; it closes to nothing, so that it
  // tells that it closed.
  QList<int> sizes = splitter_->sizes();
  const auto last = sizes.size() - 1;
  // With sizes 700, 250, 5, and 5 not counting as open, the result is 700, 255, 0: the neighbour
  // takes the rest and the sum stays the same. A pane that is still open is left as it is, and
  // last > 0 keeps sizes[last - 1] within the list.
  if (last > 0 && sizes[last] > 0 && !CollectionSplitRules::isHiddenViewsPaneOpen(sizes[last])) {
    sizes[last - 1] += sizes[last];
    sizes[last] = 0;
    splitter_->setSizes(sizes);
  }
}

// ---- The window's bar on the touch strip and the three view toggles its buttons send

std::optional<TouchBar> DataCollectionViewController::makeTouchBar() { return WindowTouchBar::mainBar(); }

std::optional<TouchBarItem> DataCollectionViewController::touchBarMakeItemForIdentifier(const TouchBar& /*bar*/,
                                                                                      std::string_view identifier) {
  // Passes the checked style for the item to show, and whether the window has a style switch at
  // all.
  return WindowTouchBar::item(identifier, selectedStyleSegment(), styleButtons_ != nullptr);
}

int DataCollectionViewController::selectedStyleSegment() const {
  // checkedId() is -1 when no button is checked. Otherwise the id doubles as the segment number,
  // so the values of Style have to match the order of the bar's segments.
  if (styleButtons_ == nullptr || styleButtons_->checkedId() < 0) return WindowTouchBar::noSegment;
  return styleButtons_->checkedId();
}

void DataCollectionViewController::toggleStyleOfView(QObject* /*sender*/) {
  if (styleButtons_ == nullptr) return;
  // button() gives null for an id that no button has; the checked style then stays as it was.
  if (QAbstractButton* button = styleButtons_->button(WindowTouchBar::toggledStyleSegment(selectedStyleSegment())))
    button->setChecked(true);
  // Called by hand because setChecked does not emit the idClicked signal that a user's click
  // would.
  dataViewStyleButtonClicked();
}

void DataCollectionViewController::toggleAssistantView(QObject* /*sender*/) {
  view();
  // Goes by the pane's real width and keeps no flag, so a pane the user opened or closed by
  // dragging the divider is toggled correctly.
  if (CollectionSplitRules::isUtilityPaneOpen(utility_->view()->width()))
    closeDataCollectionAssistantView();
  else
    openDataCollectionAssistantView();
}

void DataCollectionViewController::toggleHiddenViews(QObject* /*sender*/) {
  view();
  // Closing has to bring the width to one that this test reads as closed, or the next toggle would
  // close again instead of opening.
  if (CollectionSplitRules::isHiddenViewsPaneOpen(hiddenViewsPane_->width()))
    closeHiddenViewsPane();
  else
    openHiddenViewsPane();
}

}  // namespace tessivane
