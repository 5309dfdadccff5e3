// Tests of alerts and the sheet queue: button codes, the answer of a closed alert, and sheets of a
// window shown one at a time in arrival order.
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

// Drives alerts with real mouse clicks and key presses, and checks the codes they answer with and
// the order in which a window shows them. Beginning an alert as a sheet puts it into the queue of
// its window; answering it calls the handler with 1000 plus the button's index and lets the next
// sheet appear. The alerts made here are plain heap objects: a test that does not show one holds
// it in a unique_ptr, while one begun as a sheet is left to delete itself after its answer.
Alert* makeAlert(const char* message, std::initializer_list<const char*> buttons) {
  auto* alert = new Alert;
  alert->setMessageText(QString::fromUtf8(message));
  for (const char* title : buttons) alert->addButtonWithTitle(QString::fromUtf8(title));
  return alert;
}

TEST(Alert, CarriageReturnsBreakTheLines) {
  std::unique_ptr<Alert> alert(makeAlert("", {}));
  alert->setMessageText(QStringLiteral("2 xml-files successfully imported.\rImported Objects:\r\t\"A\""));
  // A carriage return with a line feed after it becomes one line break, not two, and a lone one at
  // the end is converted as well.
  alert->setInformativeText(QStringLiteral("Errors:\r\n1 : first\r"));
  EXPECT_EQ(alert->messageText(), QStringLiteral("2 xml-files successfully imported.\nImported Objects:\n\t\"A\""));
  EXPECT_EQ(alert->informativeText(), QStringLiteral("Errors:\n1 : first\n"));
}

TEST(Alert, ButtonsAnswerWithCodesFromAThousandAndTheFirstIsTheDefault) {
  QWidget window;
  window.show();
  std::vector<int> answers;
  Alert* alert = makeAlert("Question", {"Stop", "Remove"});
  // A QPointer turns null when its object is destroyed, so the end of the alert can be checked
  // without touching freed memory.
  QPointer<Alert> alive = alert;
  alert->beginSheetModalForWindow(&window, [&](int response) { answers.push_back(response); });
  ASSERT_EQ(SheetQueue::forWindow(&window).currentSheet(), alert);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(alert->buttons()[0]->isDefault());
  // Buttons are laid out from right to left, so the first one added has the larger x.
  EXPECT_GT(alert->buttons()[0]->x(), alert->buttons()[1]->x());
  QTest::mouseClick(alert->buttons()[1], Qt::LeftButton);
  EXPECT_THAT(answers, ElementsAre(1001));
  // The alert is deleted through a posted event, which must be delivered by hand because no event
  // loop runs here. Without this call the pointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST(Alert, TheTitleNamesTheApplicationAndTheMessageStandsInTheBody) {
  const QString message = QStringLiteral("The file \"run 1\" contains centroided data but has no valid spectrum "
                                         "description file assigned.");
  std::unique_ptr<Alert> alert(makeAlert("", {}));
  alert->setMessageText(message);
  EXPECT_EQ(alert->windowTitle(), QGuiApplication::applicationDisplayName());
  EXPECT_FALSE(alert->windowTitle().contains(QStringLiteral("centroided")));
  EXPECT_EQ(alert->messageText(), message);
  // A title set by the caller must survive a later change of the message.
  alert->setWindowTitle(QStringLiteral("Import"));
  alert->setMessageText(QStringLiteral("Another message"));
  EXPECT_EQ(alert->windowTitle(), QStringLiteral("Import")) << "a short title of its own stays";
}

TEST(Alert, ClosingAnswersAsCancelOrElseAsTheFirstButton) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> buttons;
    int expected;
  };
  // Closing looks for a Cancel button first. In the last case it is the second button, hence 1000
  // + 1; without one the answer is 1000, that of the first button. An alert without buttons is
  // given an OK, so it can still be answered.
  const Case cases[] = {
      {"no buttons: the OK it gets", {}, 1000},
      {"no Cancel button", {"Continue", "Later"}, 1000},
      {"a Cancel button", {"Continue", "Cancel"}, 1001},
  };
  for (const Case& c : cases) {
    std::vector<int> answers;
    Alert* alert = makeAlert(c.what, c.buttons);
    // Without a window to attach to, the alert blocks the whole application instead of one window.
    alert->beginSheetModalForWindow(nullptr, [&](int response) { answers.push_back(response); });
    EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal) << c.what;
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_THAT(answers, ElementsAre(c.expected)) << c.what;
  }
}

TEST(Alert, TheInformativeTextAndAccessoryShowOnlyWhenGiven) {
  auto visibleLabels = [](const Alert& alert) {
    int count = 0;
    // Labels that are hidden or empty are not counted, so an alert may keep an unused label as
    // long as it does not show.
    for (QLabel* label : alert.findChildren<QLabel*>()) count += label->isVisible() && !label->text().isEmpty();
    return count;
  };
  Alert plain;
  plain.setMessageText(QStringLiteral("Message"));
  plain.show();
  EXPECT_EQ(visibleLabels(plain), 1);
  Alert full;
  full.setMessageText(QStringLiteral("Message"));
  full.setInformativeText(QStringLiteral("Informative"));
  auto* accessory = new QLabel(QStringLiteral("Accessory"));
  full.setAccessoryView(accessory);
  full.show();
  // Message, informative text and the accessory, itself a label, make three. It is found among the
  // alert's children, so the alert owns it and the test need not delete it.
  EXPECT_EQ(visibleLabels(full), 3);
  EXPECT_EQ(full.accessoryView(), accessory);
}

TEST(SheetQueue, SheetsOfAWindowShowOneAtATimeInArrivalOrder) {
  QWidget window;
  window.show();
  std::vector<std::string> events;
  Alert* first = makeAlert("first", {});
  Alert* second = makeAlert("second", {});
  first->beginSheetModalForWindow(&window, [&](int) { events.push_back("first answered"); });
  second->beginSheetModalForWindow(&window, [&](int) { events.push_back("second answered"); });
  SheetQueue& queue = SheetQueue::forWindow(&window);
  // The callback is registered while one sheet is showing and another waits, so it must hold back
  // until both have been answered.
  queue.whenEmpty([&] { events.push_back("empty"); });
  EXPECT_EQ(queue.currentSheet(), first);
  EXPECT_EQ(queue.waitingCount(), 1u);
  EXPECT_FALSE(second->isVisible());
  // The click answers the first sheet and shows the second within the same call; the checks that
  // follow run no event loop in between.
  QTest::mouseClick(first->buttons()[0], Qt::LeftButton);
  EXPECT_EQ(queue.currentSheet(), second);
  EXPECT_TRUE(second->isVisible());
  QTest::mouseClick(second->buttons()[0], Qt::LeftButton);
  EXPECT_THAT(events, ElementsAre("first answered", "second answered", "empty"));
  EXPECT_TRUE(queue.isEmpty());
}

TEST(SheetQueue, AWindowsChildrenShareItsQueueAndWhenEmptyRunsAtOnceWithoutSheets) {
  QWidget window;
  auto* child = new QWidget(&window);
  // A child widget is traced to its top-level window. Separate queues would allow two sheets on
  // one window at a time.
  EXPECT_EQ(&SheetQueue::forWindow(child), &SheetQueue::forWindow(&window));
  bool ran = false;
  SheetQueue::forWindow(&window).whenEmpty([&] { ran = true; });
  // With nothing queued the callback runs inside whenEmpty itself, so callers must be ready for it
  // before that call returns.
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tessivane
