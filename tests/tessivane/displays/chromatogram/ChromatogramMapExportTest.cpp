// The map pane's ruvXML export of its run in the background: the run is read by its object ID in
// a context of the export's own, and the result alert comes back to the pane's window.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>

#include "exchange/ChromatogramRuvXMLExport.h"
#include "exchange/ExchangeRegistry.h"
#include "platform/ops/MainQueue.h"
#include "tessivane/displays/chromatogram/ChromatogramMapRuvXMLExport.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Runs an export that works in the background and reports through an alert on window. A call that
// returns true has only started the work; a test learns the outcome from awaitAlert().
class ChromatogramMapExportTest : public MapViewWorld {
protected:
  // Polls the window's sheet queue while Qt goes on processing events, which lets the background
  // result reach the main thread. A sheet that is not an Alert counts as none. On a timeout the
  // result is null and a failure is recorded, so callers check the pointer before using it.
  Alert* awaitAlert() {
    Alert* alert = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (alert = dynamic_cast<Alert*>(SheetQueue::forWindow(&window).currentSheet())) != nullptr; },
        guiWaitLimitMs));
    return alert;
  }
  QWidget window;
};

TEST_F(ChromatogramMapExportTest, TheRunIsWrittenByItsIDAndTheAlertComesToTheWindow) {
  registerChromatogramExchange(delegate_.services().registry<ExchangeRegistry>());
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  window.show();
  QTemporaryDir folder;
  const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "run.ruvXML";
  const ProcessServices services = *ProcessServices::of(context());

  ASSERT_TRUE(
      ChromatogramMapRuvXMLExport::exportChromatogramInBackground(services, MainQueue::shared(), run->objectID(), file, &window));
  Alert* success = awaitAlert();
  ASSERT_NE(success, nullptr);
  EXPECT_EQ(success->messageText(), "Chromatogram successfully as ruvXML-file exported.");
  EXPECT_GT(std::filesystem::file_size(file), 0U);
  // Closing the alert and letting events run clears the window's sheet. Otherwise the next
  // awaitAlert() could return this first alert again.
  success->done(Alert::firstButtonReturn);
  QApplication::processEvents();

  // An ID that names no run any more: the warning, and no file.
  const std::filesystem::path other = std::filesystem::path(folder.path().toStdString()) / "gone.ruvXML";
  // The ID belongs to a spectrum of the run, so it is a real ID but does not lead to a
  // Chromatogram. The start still answers true, because the run is looked up only in the
  // background, and the failure arrives as an alert.
  ASSERT_TRUE(ChromatogramMapRuvXMLExport::exportChromatogramInBackground(
      services, MainQueue::shared(), run->spectrum().front()->objectID(), other, &window));
  Alert* failure = awaitAlert();
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->alertStyle(), Alert::Style::warning);
  EXPECT_EQ(failure->messageText(), "An error occurred when trying to save a chromatogram as xml.");
  EXPECT_TRUE(failure->informativeText().startsWith("Reason: "));
  EXPECT_FALSE(std::filesystem::exists(other));
  failure->done(Alert::firstButtonReturn);
  QApplication::processEvents();
  EXPECT_TRUE(delegate_.recordingSink().reports().empty());
}

TEST_F(ChromatogramMapExportTest, AWriteThatFailsAfterTheStartIsToldOnceOnTheWindow) {
  registerChromatogramExchange(delegate_.services().registry<ExchangeRegistry>());
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  window.show();
  // The file cannot be put in place at the end: a folder that holds a file stands at its name.
  QTemporaryDir folder;
  const std::filesystem::path taken = std::filesystem::path(folder.path().toStdString()) / "run.ruvXML";
  // A folder that holds a file cannot be replaced by a plain file, so the export starts normally
  // and fails only when the result is to be put in place.
  ASSERT_TRUE(std::filesystem::create_directory(taken));
  { std::ofstream(taken / "kept.txt") << "kept"; }
  const ProcessServices services = *ProcessServices::of(context());

  ASSERT_TRUE(
      ChromatogramMapRuvXMLExport::exportChromatogramInBackground(services, MainQueue::shared(), run->objectID(), taken, &window));
  Alert* failure = awaitAlert();
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->alertStyle(), Alert::Style::warning);
  EXPECT_TRUE(failure->informativeText().startsWith("Reason: "));
  failure->done(Alert::firstButtonReturn);
  // Waits until no counted activity is left before looking for a second alert. An earlier look
  // could miss one that was still on its way.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate_.terminationActivityCounter().isIdle(); }, guiWaitLimitMs));
  QApplication::processEvents();
  EXPECT_EQ(SheetQueue::forWindow(&window).currentSheet(), nullptr) << "one alert";
  EXPECT_TRUE(delegate_.recordingSink().reports().empty()) << "and no report besides it";
  // The failed export must leave what stood at the target as it was, both the folder and the file
  // in it.
  EXPECT_TRUE(std::filesystem::is_directory(taken));
  EXPECT_TRUE(std::filesystem::exists(taken / "kept.txt"));
}

}  // namespace
}  // namespace tessivane::testing
