// The touch strip: the window's bar and the focused pane's, buttons that go to their maker, rebuilds
// after discards and focus moves (never inside an item's action), the popover's pop-up strip,
// sliders, arrangements from the user defaults, the customisation dialog, the context menu and the
// icons drawn in code.
#include <map>

#include <gtest/gtest.h>

#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/TouchStripCustomizationDialog.h"
#include "tessivane/ui/TouchStripIcons.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/ui/rules/TouchBarOwner.h"

namespace tessivane {
namespace {

namespace ids = TouchBarIdentifiers;

// sender is kept only to be compared with a widget; it is not owned, and a rebuild of the strip
// may leave it dangling.
struct Sent {
  std::string selector;
  QObject* sender;
};

// A bar owner that records the actions it gets; items come from its table.
class RecordingOwner : public TouchBarOwner, public Responder {
public:
  RecordingOwner(TouchBar bar, std::map<std::string, TouchBarItem> items) : items_(std::move(items)), bar_(std::move(bar)) {}
  // The item is handed out as a copy, so a change to items_ shows on the strip only after the bar
  // is discarded and built again. An identifier that is not in the table gives no item.
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar&, std::string_view identifier) override {
    auto found = items_.find(std::string(identifier));
    return found != items_.end() ? std::optional<TouchBarItem>(found->second) : std::nullopt;
  }
  bool respondsToAction(std::string_view selector) const override { return selector != "nobodys:"; }
  void performAction(std::string_view selector, QObject* sender) override {
    // The action is recorded before onAction runs, so a callback that discards the bar cannot lose
    // the entry.
    sent.push_back({std::string(selector), sender});
    if (onAction) onAction();
  }
  std::vector<Sent> sent;
  std::function<void()> onAction;
  // Public so that a test can change an item between two builds of the strip.
  std::map<std::string, TouchBarItem> items_;

protected:
  std::optional<TouchBar> makeTouchBar() override { return bar_; }

private:
  TouchBar bar_;
};

// A focusable pane-like widget with a bar.
class PaneWidget : public QWidget, public RecordingOwner {
public:
  PaneWidget(TouchBar bar, std::map<std::string, TouchBarItem> items, QWidget* parent)
      : QWidget(parent), RecordingOwner(std::move(bar), std::move(items)) {
    setFocusPolicy(Qt::ClickFocus);
  }
};

// Tests give either a title or an image and leave the other empty, so a button shows one of the
// two. The identifier is also its key in the owner's table.
TouchBarItem button(std::string_view identifier, std::string title, std::string action, TouchBarImage image = TouchBarImage::none) {
  return TouchBarItem{.identifier = std::string(identifier), .title = std::move(title), .image = image, .action = std::move(action)};
}

// A main window with a strip at its bottom, a pane that has a bar and a plain widget that has
// none. The window's bar is a group followed by the proxy for other items, and the focused pane's
// items take the place of that proxy. Moving the focus between the two widgets therefore changes
// what the strip shows.
class TouchStripTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.setCentralWidget(new QWidget);
    // The bar's last list names the items the user may arrange. Here it holds only "cut", so
    // "popover" stays on the strip whatever arrangement is stored.
    pane = new PaneWidget(TouchBar{"com.Tessivane.Touchbar.TestPane", {"cut", "popover", std::string(ids::otherItemsProxy)}, {"cut"}},
                          {{"cut", button("cut", "", "cutView:", TouchBarImage::deleteTemplate)},
                           {"popover", TouchBarItem{.identifier = "popover", .kind = TouchBarItemKind::popover, .title = "View",
                                                    .bar = TouchBar{"com.Tessivane.Touchbar.TestGroup", {"hide", "zoomIn"}, {"hide", "zoomIn"}}}},
                           {"hide", button("hide", "Hide", "hideView:")},
                           {"zoomIn", button("zoomIn", "Zoom In", "zoomXIn:")}},
                          window.centralWidget());
    // A sibling of the pane, not a child, so focusing it leaves the pane and its bar.
    plain = new QWidget(window.centralWidget());
    plain->setFocusPolicy(Qt::ClickFocus);
    strip = new TouchStrip(defaults, &window);
    window.addToolBar(Qt::BottomToolBarArea, strip);
    // windowOwner is passed twice because it plays both parts: it makes the window's bar and it
    // receives the actions of that bar's items.
    strip->setWindowBarOwner(&windowOwner, &windowOwner);
    window.resize(600, 300);
    window.show();
  }

  // The identifiers of the strip's top items, from its layout.
  std::vector<std::string> shown() const {
    // Only top items are listed: "style" inside the group, or "hide" inside the popover, does not
    // appear here.
    std::vector<std::string> names;
    for (const ShownTouchBarItem& item : strip->layout().items) names.push_back(item.item.identifier);
    return names;
  }
  // The strip follows the focus from the event loop, so events are processed before a test looks
  // at it.
  void focusAndSettle(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }
  // Null when the strip has no such item, and also when the item's widget is not a tool button,
  // such as a slider.
  QToolButton* buttonOf(std::string_view identifier) { return qobject_cast<QToolButton*>(strip->itemWidget(identifier)); }

  // The order matters: defaults takes its path from folder, and the window, which owns the strip,
  // is destroyed before the defaults the strip was given.
  testing::TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  QMainWindow window;
  RecordingOwner windowOwner{TouchBar{"com.Tessivane.Touchbar.TestWindow", {"group", std::string(ids::otherItemsProxy)}, {}},
                             {{"group", TouchBarItem{.identifier = "group", .kind = TouchBarItemKind::group,
                                                     .bar = TouchBar{"com.Tessivane.Touchbar.TestWindowGroup", {"style"}, {"style"}}}},
                              {"style", button("style", "", "toggleStyleOfView:", TouchBarImage::listView)}}};
  // These three are owned by the window through Qt's parents; a test that deletes one itself has
  // to clear the pointer.
  PaneWidget* pane = nullptr;
  QWidget* plain = nullptr;
  TouchStrip* strip = nullptr;
};

TEST_F(TouchStripTest, TheWindowGroupThenTheItemsOfTheFocusedPane) {
  focusAndSettle(pane);
  // The window's proxy has given way to the pane's two items, and the pane's own proxy, with
  // nothing left to stand for, adds no entry.
  EXPECT_EQ(shown(), (std::vector<std::string>{"group", "cut", "popover"}));
  EXPECT_EQ(window.toolBarArea(strip), Qt::BottomToolBarArea);
  ASSERT_NE(strip->itemWidget("style"), nullptr) << "the group stands inline";
  EXPECT_TRUE(strip->itemWidget("group")->isAncestorOf(strip->itemWidget("style")));
  EXPECT_FALSE(buttonOf("cut")->icon().isNull()) << "an image button shows its drawn icon";
  EXPECT_EQ(buttonOf("popover")->text(), QStringLiteral("View"));

  focusAndSettle(plain);
  EXPECT_EQ(shown(), (std::vector<std::string>{"group"})) << "outside any pane only the window's group";
  EXPECT_EQ(strip->itemWidget("cut"), nullptr);
}

TEST_F(TouchStripTest, ButtonsGoToTheirMakerWithTheButtonAsSender) {
  focusAndSettle(pane);
  QToolButton* cut = buttonOf("cut");
  ASSERT_NE(cut, nullptr);
  cut->click();
  ASSERT_EQ(pane->sent.size(), 1u);
  EXPECT_EQ(pane->sent.front().selector, "cutView:");
  EXPECT_EQ(pane->sent.front().sender, cut);
  // The pane has the focus, yet "style" was made by the window's owner, so the action goes there
  // and the pane's count stays at 1.
  buttonOf("style")->click();
  ASSERT_EQ(windowOwner.sent.size(), 1u);
  EXPECT_EQ(windowOwner.sent.front().selector, "toggleStyleOfView:");
  EXPECT_EQ(pane->sent.size(), 1u);
}

TEST_F(TouchStripTest, ThePopoverOpensAPopUpStripWhoseButtonsSendAndCloseIt) {
  focusAndSettle(pane);
  QToolButton* popover = buttonOf("popover");
  ASSERT_NE(popover, nullptr);
  // The pop-up strip exists, hidden, before the popover is first pressed.
  QWidget* popup = strip->popupStrip("popover");
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->isVisible());
  // A press without a release, so the strip has to open on the press alone.
  QTest::mousePress(popover, Qt::LeftButton);
  ASSERT_TRUE(popup->isVisible()) << "a press, held or not, opens it";
  EXPECT_EQ(popup->window()->windowType(), Qt::Popup);
  // itemWidget also finds the items inside a popover, not just those on the strip itself.
  auto* zoomIn = qobject_cast<QToolButton*>(strip->itemWidget("zoomIn"));
  ASSERT_NE(zoomIn, nullptr);
  EXPECT_TRUE(popup->isAncestorOf(zoomIn));
  EXPECT_EQ(zoomIn->text(), QStringLiteral("Zoom In"));
  // The popover's items come from the pane's table, so the action goes to the pane, after which
  // the pop-up strip closes.
  zoomIn->click();
  ASSERT_EQ(pane->sent.size(), 1u);
  EXPECT_EQ(pane->sent.front().selector, "zoomXIn:");
  EXPECT_FALSE(popup->isVisible());
}

TEST_F(TouchStripTest, ADiscardRebuildsOnTheNextPassNeverInsideTheAction) {
  focusAndSettle(pane);
  // The bar is discarded while the click is still being handled, when deleting the button would
  // pull it away from under its own signal.
  pane->onAction = [this] {
    pane->items_["cut"].image = TouchBarImage::iconView;
    pane->discardTouchBar();
  };
  // A QPointer turns null when its object is deleted, so the checks below can tell without
  // touching a dead button.
  QPointer<QToolButton> cut = buttonOf("cut");
  cut->click();
  EXPECT_TRUE(strip->needsRebuild());
  EXPECT_NE(cut, nullptr) << "the clicked button outlives its action";
  QApplication::processEvents();
  // processEvents() does not carry out deleteLater(), so the deferred deletions are sent by hand;
  // without this the old button would still exist at the check below.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(strip->needsRebuild());
  EXPECT_EQ(cut, nullptr);
  ASSERT_EQ(strip->layout().items.size(), 3u);
  // Index 1 is "cut", which follows the window's group.
  EXPECT_EQ(strip->layout().items[1].item.image, TouchBarImage::iconView) << "the new bar asks for new items";
}

TEST_F(TouchStripTest, AButtonOfAPaneThatIsGoneSendsNothing) {
  focusAndSettle(pane);
  QPointer<QToolButton> cut = buttonOf("cut");
  delete pane;
  pane = nullptr;
  // The strip has not been rebuilt yet, so the button is still there although its maker is gone.
  // Its click must not reach the deleted pane, nor fall through to the window's owner.
  ASSERT_NE(cut, nullptr);
  cut->click();  // before the rebuild the end of the pane asked for
  EXPECT_TRUE(windowOwner.sent.empty());
  QApplication::processEvents();
  EXPECT_EQ(shown(), (std::vector<std::string>{"group"}));
}

TEST_F(TouchStripTest, ASliderSendsItsValueInTheItemsRange) {
  // The slider is added to the bar nested in the group, not to the window's bar, whose own list
  // stays as it was.
  windowOwner.items_["group"].bar->defaultItemIdentifiers.push_back("level");
  windowOwner.items_["level"] = TouchBarItem{.identifier = "level", .kind = TouchBarItemKind::slider, .action = "changeStainingLevel:",
                                             .minimumValue = 10.0, .maximumValue = 30.0, .value = 15.0};
  windowOwner.discardTouchBar();
  QApplication::processEvents();
  auto* slider = qobject_cast<QSlider*>(strip->itemWidget("level"));
  ASSERT_NE(slider, nullptr);
  // 15 lies 5 above the minimum in a range of 20, a quarter of the way, so the slider stands at a
  // quarter of its steps. Half of the steps then means 10 + 20 / 2 = 20.
  EXPECT_EQ(slider->value(), TouchStrip::sliderSteps / 4);
  slider->setValue(TouchStrip::sliderSteps / 2);
  ASSERT_EQ(windowOwner.sent.size(), 1u);
  EXPECT_EQ(windowOwner.sent.front().sender, slider);
  // An action carries only its selector and its sender, so the receiver reads the value from this
  // property of the slider.
  EXPECT_DOUBLE_EQ(slider->property(TouchStrip::sliderValueProperty).toDouble(), 20.0);
}

TEST_F(TouchStripTest, ASliderSendsAgainAtItsReleaseThenWhereItsReceiverAimsIt) {
  windowOwner.items_["group"].bar->defaultItemIdentifiers.push_back("level");
  windowOwner.items_["level"] = TouchBarItem{.identifier = "level", .kind = TouchBarItemKind::slider, .action = "shiftX:"};
  windowOwner.discardTouchBar();
  QApplication::processEvents();
  auto* slider = qobject_cast<QSlider*>(strip->itemWidget("level"));
  ASSERT_NE(slider, nullptr);
  std::vector<bool> released;
  // The property is read during the action because it is true only while the release is being sent
  // and false again afterwards.
  windowOwner.onAction = [&] { released.push_back(slider->property(TouchStrip::sliderReleasedProperty).toBool()); };
  // Holding the handle down in code stands in for a drag: the move sends once with released false,
  // and letting go sends the same value again with released true.
  slider->setSliderDown(true);
  slider->setValue(TouchStrip::sliderSteps / 2);
  slider->setSliderDown(false);
  EXPECT_EQ(released, (std::vector<bool>{false, true}));
  EXPECT_FALSE(slider->property(TouchStrip::sliderReleasedProperty).toBool());

  // Aimed at the pane with another selector, the slider's moves go there.
  slider->setProperty(TouchStrip::sliderActionProperty, QByteArray("setUpSpectrumSlider:"));
  // The target is kept in a QPointer, which reads as null should the pane be deleted.
  slider->setProperty(TouchStrip::sliderTargetProperty, QVariant::fromValue(QPointer<QObject>(pane)));
  slider->setValue(TouchStrip::sliderSteps / 4);
  // The window's owner stays at the two actions of the drag; the new move has gone to the pane
  // alone.
  EXPECT_EQ(windowOwner.sent.size(), 2u);
  ASSERT_EQ(pane->sent.size(), 1u);
  EXPECT_EQ(pane->sent.front().selector, "setUpSpectrumSlider:");
}

TEST_F(TouchStripTest, ArrangementsInTheDefaultsRebuildTheStripAndBadOnesShowTheDefaults) {
  focusAndSettle(pane);
  // An empty array is a valid arrangement that shows none of the customisable items. It takes away
  // "cut", while "popover", which is not customisable, remains.
  ASSERT_TRUE(defaults.setObject("com.Tessivane.Touchbar.TestPane", Value(Value::Array{})).has_value());
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(shown(), (std::vector<std::string>{"group", "popover"})) << "the user hid the delete button";
  ASSERT_TRUE(defaults.setObject("com.Tessivane.Touchbar.TestPane", Value("cut")).has_value());
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(shown(), (std::vector<std::string>{"group", "cut", "popover"})) << "a value of the wrong type counts as none";
}

TEST_F(TouchStripTest, TheDialogArrangesTheCustomisableBarsAndResetsThem) {
  focusAndSettle(pane);
  TouchStripCustomizationDialog* dialog = strip->openCustomization();
  ASSERT_NE(dialog, nullptr);
  QStringList bars;
  for (int index = 0; index < dialog->barChooser()->count(); ++index) bars << dialog->barChooser()->itemText(index);
  // Each bar is listed by the part of its identifier after the last dot. The positions serve as
  // indexes below: 1 is the pane's bar, 2 the popover's.
  EXPECT_EQ(bars, (QStringList{"TestWindowGroup", "TestPane", "TestGroup"})) << "bars that allow nothing are not listed";

  dialog->chooseBar(2);
  ASSERT_EQ(dialog->itemList()->count(), 2);
  // Row 1 is "zoomIn"; moved up by one it changes places with "hide", which is then the row 1 that
  // gets unchecked.
  dialog->itemList()->setCurrentRow(1);
  dialog->moveCurrentItem(-1);
  EXPECT_EQ(dialog->checkedItems(), (std::vector<std::string>{"zoomIn", "hide"}));
  dialog->itemList()->item(1)->setCheckState(Qt::Unchecked);
  // Choosing another bar must not lose the changes made to the previous one: accepting the dialog
  // stores both.
  dialog->chooseBar(1);
  dialog->itemList()->item(0)->setCheckState(Qt::Unchecked);
  dialog->accept();
  EXPECT_EQ(defaults.arrayForKey("com.Tessivane.Touchbar.TestGroup"), (Value::Array{"zoomIn"}));
  // With everything unchecked an empty array is stored, which differs from having no entry, where
  // the bar's default items would show.
  EXPECT_EQ(defaults.arrayForKey("com.Tessivane.Touchbar.TestPane"), (Value::Array{}));
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(shown(), (std::vector<std::string>{"group", "popover"}));

  dialog = strip->openCustomization();
  dialog->chooseBar(1);
  // The reset changes only what the dialog displays; the defaults are touched when it is accepted.
  dialog->resetChosenBar();
  EXPECT_EQ(dialog->checkedItems(), (std::vector<std::string>{"cut"}));
  dialog->reject();
  EXPECT_TRUE(defaults.objectForKey("com.Tessivane.Touchbar.TestPane").has_value()) << "Cancel keeps nothing";
  dialog = strip->openCustomization();
  dialog->chooseBar(1);
  dialog->resetChosenBar();
  dialog->accept();
  // Accepting a reset removes the entry instead of storing a copy of the default arrangement.
  EXPECT_FALSE(defaults.objectForKey("com.Tessivane.Touchbar.TestPane").has_value());
}

TEST_F(TouchStripTest, TheContextMenuHidesTheStrip) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), strip->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(strip, &event);
  // Only direct children are searched, so a menu belonging to one of the strip's items cannot be
  // found by mistake.
  auto* menu = strip->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (QAction* action : menu->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"Hide Touch Strip", "Customise Touch Strip..."}));
  menu->actions().front()->trigger();
  EXPECT_FALSE(strip->isVisible());
  // The menu was shown without blocking, since sendEvent has returned, so it is closed here before
  // the window goes.
  menu->close();
}

TEST(TouchStripIcons, EveryImageIsInkedAtItsProbePoint) {
  for (TouchBarImage image : {TouchBarImage::deleteTemplate, TouchBarImage::quickLook, TouchBarImage::add, TouchBarImage::remove,
                              TouchBarImage::listView, TouchBarImage::iconView, TouchBarImage::getInfo, TouchBarImage::sidebar}) {
    // The icon is drawn in black, so only the alpha channel can tell ink from an empty background.
    const QImage picture = TouchStripIcons::icon(image, Qt::black).pixmap(TouchStripIcons::side, TouchStripIcons::side).toImage();
    const QPointF probe = TouchStripIcons::inkPoint(image);
    EXPECT_GT(qAlpha(picture.pixel(int(probe.x()), int(probe.y()))), 128) << static_cast<int>(image);
    // The bottom left corner must stay fully transparent, so a picture that is simply filled would
    // pass the probe above but fail here.
    EXPECT_EQ(qAlpha(picture.pixel(0, TouchStripIcons::side - 1)), 0) << static_cast<int>(image);
  }
  EXPECT_TRUE(TouchStripIcons::icon(TouchBarImage::none, Qt::black).isNull());
}

}  // namespace
}  // namespace tessivane
