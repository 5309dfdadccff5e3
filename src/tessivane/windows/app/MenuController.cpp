/*
 * Ties the main menu to the active pane and to the key window along two separate paths. Setting
 * the represented manager inserts or removes the MS/MS chromatogram menu at once, whereas the
 * Window menu is brought up to date just before it opens, on its aboutToShow signal. That second
 * path asks a callback for the collection window's content, measures two side panes and retitles
 * the items found by tag. The signal's connection is held because the menu outlives the controller
 * that its handler refers to.
 */
#include "tessivane/windows/app/MenuController.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/collection/DataCollectionWindow.h"
#include "tessivane/windows/collection/rules/CollectionSplitRules.h"
#include "tessivane/windows/library/UtilityViewController.h"

namespace tessivane {

namespace {

QAction* itemTagged(const QMenu& menu, int tag) {
  // An item without the property reads as tag 0, so only tags other than 0 identify an item. The
  // first match wins.
  for (QAction* item : menu.actions())
    if (item->property("tag").toInt() == tag) return item;
  return nullptr;
}

QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Whether the item was retitled.
bool retitle(QAction& item, std::string_view title, std::string_view selector) {
  // Title and selector are changed together, so an equal title means that the action fits already.
  if (item.text() == qtText(title)) return false;
  item.setText(qtText(title));
  item.setProperty("selector", QByteArray(selector.data(), static_cast<qsizetype>(selector.size())));
  return true;
}

// A pane without a view counts as closed.
double widthOf(const QWidget* view) { return view != nullptr ? view->width() : 0.0; }

}  // namespace

MenuController::MenuController(MainMenu& menu, KeyWindowContent keyWindowContent)
    : menu_(menu), keyWindowContent_(std::move(keyWindowContent)) {
  QMenu* window = menu_.windowMenu();
  windowMenuShows_ = QObject::connect(window, &QMenu::aboutToShow, window, [this, window] { menuNeedsUpdate(*window); });
}

MenuController::~MenuController() { QObject::disconnect(windowMenuShows_); }

QAction* MenuController::msmsChromatogramMenu() const { return menu_.msmsChromatogramMenu()->menuAction(); }

void MenuController::setRepresentedObject(DisplayPane_DisplayManager* manager) {
  // Held weakly, so the menu doesn't keep a closed pane's manager alive; representedObject()
  // answers nullptr once it is gone. The manager must be owned by a shared_ptr for this to work.
  represented_ = manager != nullptr ? manager->weak_from_this() : std::weak_ptr<DisplayPane_DisplayManager>();
  if (manager != nullptr && manager->hasMSMSChromatogramMenu()) insertMSMSChromatogramMenu();
  else removeMSMSChromatogramMenu();
}

void MenuController::insertMSMSChromatogramMenu() { menu_.insertMenuAfter(*menu_.msmsChromatogramMenu(), chromatogramMenuTitle); }

void MenuController::removeMSMSChromatogramMenu() { menu_.removeMenu(*menu_.msmsChromatogramMenu()); }

void MenuController::menuNeedsUpdate(QMenu& menu) {
  if (&menu != menu_.windowMenu() || !keyWindowContent_) return;
  DataCollectionViewController* content = keyWindowContent_();
  if (content == nullptr) return;
  content->view();
  const double utilityWidth = widthOf(content->utilityViewController().view());
  const double hiddenViewsWidth = widthOf(content->hiddenViewsPane());
  bool retitled = false;
  if (QAction* assistant = itemTagged(menu, MainMenu::assistantItemTag)) {
    // Comparing with 0.0 exactly is sound here, as the width is a converted whole number or the
    // literal 0.0. When neither condition holds, the title stays.
    if (CollectionSplitRules::isUtilityPaneOpen(utilityWidth))
      retitled |= retitle(*assistant, closeAssistantTitle, MainMenu::closeDataCollectionAssistantViewSelector);
    else if (utilityWidth == 0.0)
      retitled |= retitle(*assistant, openAssistantTitle, MainMenu::openDataCollectionAssistantViewSelector);
  }
  if (QAction* hiddenViews = itemTagged(menu, MainMenu::hiddenViewsItemTag)) {
    if (CollectionSplitRules::isHiddenViewsPaneOpen(hiddenViewsWidth))
      retitled |= retitle(*hiddenViews, closeHiddenViewsTitle, MainMenu::closeHiddenViewsPaneSelector);
    else if (hiddenViewsWidth < CollectionSplitRules::hiddenViewsPaneOpenWidth)
      retitled |= retitle(*hiddenViews, openHiddenViewsTitle, MainMenu::openHiddenViewsPaneSelector);
  }
  // The strip's toggles show the panes' state: the bar is made anew.
  if (retitled) content->discardTouchBar();
}

DataCollectionViewController* MenuController::activeCollectionWindowContent() {
  // The cast gives nullptr both for no active window and for one of another kind.
  auto* window = dynamic_cast<DataCollectionWindow*>(QApplication::activeWindow());
  return window != nullptr ? &window->windowContentViewController() : nullptr;
}

}  // namespace tessivane
