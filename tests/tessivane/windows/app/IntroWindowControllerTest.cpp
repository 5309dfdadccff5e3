// The introductory window: the two sentences as plain text without a web site, a link on "here" to
// a web address only, the picture's frame from the lower left, and the close that tells the
// delegate once.
#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/windows/app/IntroWindowController.h"

namespace tessivane {
namespace {

// Builds the introductory window against the process-wide standard defaults and checks its text,
// link, picture and closing. Each test goes through make, which writes or removes the site setting
// before constructing the controller. The controller reports back through two callbacks that
// append to opened and count up closings. Both belong to the fixture, so they keep adding up when
// make replaces the controller within a test.
class IntroWindowControllerTest : public ::testing::Test {
protected:
  // The controller goes first: its callbacks write to opened and closings, which are declared
  // after it and would otherwise be destroyed before it. Removing the key keeps the shared
  // defaults from carrying a site into the next test.
  void TearDown() override {
    controller.reset();
    ignoreResult(UserDefaults::standard().removeObjectForKey("tessivaneOnlineSite"), "the test may not have set it");
  }
  // No site means the key is absent, not stored as empty; an earlier call may have set it, hence
  // the removal.
  IntroWindowController& make(std::optional<std::string> site) {
    if (site) {
      EXPECT_TRUE(UserDefaults::standard().setObject("tessivaneOnlineSite", *site).has_value());
    } else {
      ignoreResult(UserDefaults::standard().removeObjectForKey("tessivaneOnlineSite"), "none set");
    }
    controller = std::make_unique<IntroWindowController>(IntroWindowController::Environment{
        .defaults = &UserDefaults::standard(),
        .openUrl = [this](const QUrl& url) { opened.push_back(url); },
        .windowDidClose = [this] { ++closings; },
    });
    return *controller;
  }
  bool hasLink() const { return controller->infoTextView()->toHtml().contains("<a href"); }

  std::unique_ptr<IntroWindowController> controller;
  std::vector<QUrl> opened;
  int closings = 0;
};

TEST_F(IntroWindowControllerTest, ALinkOnHereOnlyForAWebAddress) {
  const QString text = QString::fromStdString(IntroWindowController::introductionText());
  EXPECT_TRUE(text.startsWith("Tessivane is a tool for investigating mass spectrometric data acquired in MS and tandem MS mode.\n\n"));
  EXPECT_TRUE(text.endsWith("Start by importing data sets in xml format - for instance from here."));

  struct Case {
    std::optional<std::string> site;
    bool linked;
  };
  // The upper-case HTTP entry requires the scheme to be matched without regard to case.
  const Case cases[] = {{std::nullopt, false},
                        {"https://tessivane.example.org/start", true},
                        {"HTTP://tessivane.example.org", true},
                        {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false},
                        {"", false}};
  for (const Case& c : cases) {
    make(c.site);
    EXPECT_EQ(controller->infoTextView()->toPlainText(), text) << c.site.value_or("(none)");
    EXPECT_EQ(hasLink(), c.linked) << c.site.value_or("(none)");
  }

  make("https://tessivane.example.org/start");
  const QString html = IntroWindowController::introductionHtml("https://tessivane.example.org/start");
  EXPECT_TRUE(html.contains("<a href=\"https://tessivane.example.org/start\">here</a>.")) << html.toStdString();
  // Emitting the signal directly skips the mouse and also allows an address the page itself does
  // not link to.
  emit controller->infoTextView()->anchorClicked(QUrl("https://tessivane.example.org/start"));
  emit controller->infoTextView()->anchorClicked(QUrl("file:///etc/passwd"));
  ASSERT_EQ(opened.size(), 1u) << "a link is opened only when it is a web address";
  EXPECT_EQ(opened[0].toString(), "https://tessivane.example.org/start");
}

TEST_F(IntroWindowControllerTest, ThePictureStandsFromTheLowerLeftAndClosingTellsTheDelegateOnce) {
  make(std::nullopt);
  QWidget* window = controller->window();
  EXPECT_EQ(window->size(), IntroWindowController::contentSize);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  QLabel* image = controller->imageView();
  EXPECT_EQ(image->objectName(), "Tessivane-Intro");
  // Qt counts y from the top, so the lower-left offset of 63 is turned round: a content height of
  // 452 would give 452 - 63 - 289 = 100.
  EXPECT_EQ(image->geometry(), QRect(48, IntroWindowController::contentSize.height() - 63 - 289, 476, 289));
  EXPECT_EQ(image->pixmap().size(), QSize(476, 289));
  const QImage picture = IntroWindowController::introImage();
  // Column 238 is half of the width 476, well away from the transparent corners.
  EXPECT_EQ(picture.pixelColor(238, 10).alpha(), 255) << "drawn, not empty";
  EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "rounded corners";

  window->show();
  window->findChild<QPushButton*>("closeWindow")->click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(closings, 1);
  window->close();
  EXPECT_EQ(closings, 1) << "once";

  // Escape closes it too, wherever the focus is in it.
  make(std::nullopt);
  controller->window()->show();
  QTest::keyClick(controller->infoTextView(), Qt::Key_Escape);
  EXPECT_FALSE(controller->window()->isVisible());
  // The second controller adds its one close to the first one's: 1 + 1 = 2.
  EXPECT_EQ(closings, 2);
}

}  // namespace
}  // namespace tessivane
