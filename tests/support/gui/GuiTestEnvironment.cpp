// GuiTestEnvironment - the world every widget test runs in, set up around the usual test main (a
// fresh TESSIVANE_HOME, the main queue bound to the test thread): one QApplication on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise, the Fusion style, DejaVu Sans at a fixed pixel
// size so that text metrics are the same on every machine, the C locale, and the main queue run by
// Qt's event loop.
#include <clocale>
#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QLocale>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>

#include "platform/ops/MainQueue.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/ui/MainQueueDriver.h"

namespace tessivane::testing {
namespace {

class GuiTestEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<QApplication>(argc_, argv_);
    std::setlocale(LC_ALL, "C");  // QApplication took the user's locale
    QLocale::setDefault(QLocale::c());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(testFont());
    driver_ = std::make_unique<MainQueueDriver>(MainQueue::shared());
  }

  void TearDown() override {
    driver_.reset();
    application_.reset();
  }

private:
  int argc_ = 1;
  char programName_[20] = "tessivane-gui-test";
  char* argv_[2] = {programName_, nullptr};
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<MainQueueDriver> driver_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

}  // namespace

QFont testFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(testFontPixelSize);
  return font;
}

}  // namespace tessivane::testing
