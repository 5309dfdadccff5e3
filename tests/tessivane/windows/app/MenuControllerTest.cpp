// The main menu controller: the MS/MS chromatogram menu enters every menu bar once, after
// "Chromatogram", while the active pane offers it, and leaves otherwise; the Window menu's side
// pane items follow the widths of the key collection window's panes.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>

#include "support/gui/TestPaneEnvironment.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/app/MenuController.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/library/UtilityViewController.h"

namespace tessivane {
namespace {

using namespace testing;

// Test double whose offer can be switched: the override reads the public field at each call, so a
// changed value counts only once the controller asks again. The test therefore hands the manager
// over anew after changing it.
class FragmentingPane_DisplayManager : public NotePane_DisplayManager {
public:
  bool hasMSMSChromatogramMenu() const override { return offers; }
  bool offers = true;
};

// Titles pass through MainMenu::plainTitle, so the menu made as "&Chromatogram" compares as
// "Chromatogram".
QStringList titlesOf(const QMenuBar& bar) {
  QStringList titles;
  for (const QAction* item : bar.actions()) titles.append(MainMenu::plainTitle(item->text()));
  return titles;
}

// Looks only at the menu's own items, not into submenus. An item without the property reads as 0,
// so tag 0 would match the first untagged item. Callers that dereference the result at once rely
// on the tag being there.
QAction* itemTagged(const QMenu& menu, int tag) {
  for (QAction* item : menu.actions())
    if (item->property("tag").toInt() == tag) return item;
  return nullptr;
}

TEST(MenuController, TheMSMSChromatogramMenuStandsOnceAfterChromatogramWhileTheActivePaneOffersIt) {
  MainMenu menu;
  MenuController controller(menu, nullptr);
  QMenuBar bar;
  menu.addMenusTo(bar);
  QMenu chromatogram(QStringLiteral("&Chromatogram"));
  // insertMenu puts the menu before the given action, so Chromatogram stands directly before
  // Window and the inserted menu has to land between the two.
  bar.insertMenu(menu.windowMenu()->menuAction(), &chromatogram);

  const PaneEnvironment paneEnvironment = testing::testPaneEnvironment(nullptr);
  auto offering = makeManager<FragmentingPane_DisplayManager>(paneEnvironment);
  auto other = makeManager<FragmentingPane_DisplayManager>(paneEnvironment);
  controller.setRepresentedObject(offering.get());
  // Both managers offer the menu, so passing from one to the other must leave a single entry, not
  // add a second.
  controller.setRepresentedObject(other.get());
  EXPECT_EQ(titlesOf(bar), (QStringList{"File", "Edit", "View", "Chromatogram", "MS/MS Chromatogram", "Window", "Help"}));
  EXPECT_EQ(controller.representedObject(), other.get());

  QMenuBar later;  // a window opened meanwhile
  // No call to the controller follows before the check, so the entry has to be in this bar by the
  // time addMenusTo returns.
  menu.addMenusTo(later);
  EXPECT_EQ(titlesOf(later).back(), "MS/MS Chromatogram") << "no Chromatogram menu: at the end";

  other->offers = false;
  // This manager is already the represented one; the menu leaves only if the controller asks it
  // again instead of stopping at an unchanged object.
  controller.setRepresentedObject(other.get());
  EXPECT_FALSE(titlesOf(bar).contains("MS/MS Chromatogram"));
  EXPECT_FALSE(titlesOf(later).contains("MS/MS Chromatogram"));
  // Brings the menu back first, so that the null object has something to remove.
  controller.setRepresentedObject(offering.get());
  controller.setRepresentedObject(nullptr);
  EXPECT_FALSE(titlesOf(bar).contains("MS/MS Chromatogram"));
  EXPECT_EQ(controller.representedObject(), nullptr);
  offering.reset();
  other.reset();
  // Objects given to deleteLater wait for an event loop, which this test does not run. Sending
  // these events by hand destroys such leftovers while the menu, the bars and the environment
  // still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MenuController, TheWindowMenuNamesTheSidePanesOfTheKeyCollectionWindowByTheirWidths) {
  MainMenu menu;
  DataCollectionViewController content(CollectionWindowEnvironment{}, DataCollectionViewController::StyleSwitch::shown);
  DataCollectionViewController* key = nullptr;
  // The function captures key by reference, so the later assignment to key changes its answer
  // without a new controller.
  MenuController controller(menu, [&key] { return key; });
  QMenu& window = *menu.windowMenu();
  QAction& assistant = *itemTagged(window, MainMenu::assistantItemTag);
  QAction& hiddenViews = *itemTagged(window, MainMenu::hiddenViewsItemTag);
  const auto selectorOf = [](const QAction& item) { return item.property("selector").toByteArray().toStdString(); };

  content.view()->resize(900, 400);
  content.view()->show();
  content.dataCollectionSplitView()->setSizes({500, 200, 100});
  emit window.aboutToShow();  // no collection window is key: nothing changes
  EXPECT_EQ(assistant.text(), "Open Assistant");
  EXPECT_EQ(hiddenViews.text(), "Open Hidden Views");

  key = &content;
  struct Case {
    int utilityWidth;
    int hiddenViewsWidth;
    const char* assistantTitle;
    std::string_view assistantSelector;
    const char* hiddenViewsTitle;
    std::string_view hiddenViewsSelector;
  };
  // The order of the rows matters, as each starts from the titles the one before left. A hidden
  // views width of 5 keeps what was there: Close after 100, Open after 4. Below 5 the item reads
  // Open, at 6 Close. The assistant has no such gap: 0 reads Open and 1 already Close.
  const Case cases[] = {
      {200, 100, "Close Assistant", MainMenu::closeDataCollectionAssistantViewSelector, "Close Hidden Views", MainMenu::closeHiddenViewsPaneSelector},
      {200, 5, "Close Assistant", MainMenu::closeDataCollectionAssistantViewSelector, "Close Hidden Views", MainMenu::closeHiddenViewsPaneSelector},
      {0, 4, "Open Assistant", MainMenu::openDataCollectionAssistantViewSelector, "Open Hidden Views", MainMenu::openHiddenViewsPaneSelector},
      {0, 5, "Open Assistant", MainMenu::openDataCollectionAssistantViewSelector, "Open Hidden Views", MainMenu::openHiddenViewsPaneSelector},
      {1, 6, "Close Assistant", MainMenu::closeDataCollectionAssistantViewSelector, "Close Hidden Views", MainMenu::closeHiddenViewsPaneSelector},
  };
  for (const Case& c : cases) {
    // Widths as the split view would leave them; exactly 5 changes nothing.
    content.utilityViewController().view()->resize(c.utilityWidth, 400);
    content.hiddenViewsPane()->resize(c.hiddenViewsWidth, 400);
    emit window.aboutToShow();
    EXPECT_EQ(assistant.text(), c.assistantTitle) << c.utilityWidth;
    EXPECT_EQ(selectorOf(assistant), c.assistantSelector) << c.utilityWidth;
    EXPECT_EQ(hiddenViews.text(), c.hiddenViewsTitle) << c.hiddenViewsWidth;
    EXPECT_EQ(selectorOf(hiddenViews), c.hiddenViewsSelector) << c.hiddenViewsWidth;
  }

  // A retitled item makes the content's strip anew; a menu that changes nothing keeps it.
  content.utilityViewController().view()->resize(200, 400);
  content.hiddenViewsPane()->resize(100, 400);
  emit window.aboutToShow();
  // Both items already read Close at 200 and 100, so the next opening retitles nothing and the
  // strip asked for here must survive it.
  ASSERT_TRUE(content.touchBar().has_value());
  emit window.aboutToShow();
  EXPECT_TRUE(content.hasTouchBar());
  // Only the assistant's item changes, from Close to Open; one retitled item is enough to drop the
  // strip.
  content.utilityViewController().view()->resize(0, 400);
  emit window.aboutToShow();
  EXPECT_FALSE(content.hasTouchBar());
}

TEST(MenuController, TheSidePaneActionsReachTheContentOfTheWindow) {
  DataCollectionViewController content(CollectionWindowEnvironment{}, DataCollectionViewController::StyleSwitch::shown);
  content.view()->resize(1000, 400);
  content.view()->show();
  EXPECT_TRUE(content.respondsToAction(MainMenu::openHiddenViewsPaneSelector));
  EXPECT_FALSE(content.respondsToAction(MainMenu::undoSelector));
  content.performAction(MainMenu::openHiddenViewsPaneSelector, nullptr);
  // Above 5 is the range in which the Window menu reads the pane as open; closing then takes it to
  // exactly 0.
  EXPECT_GT(content.hiddenViewsPane()->width(), 5);
  content.performAction(MainMenu::closeHiddenViewsPaneSelector, nullptr);
  EXPECT_EQ(content.hiddenViewsPane()->width(), 0);
}

}  // namespace
}  // namespace tessivane
