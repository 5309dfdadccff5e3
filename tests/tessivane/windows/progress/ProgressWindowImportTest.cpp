// A text spectrum imported through the real MS data import service: the application's manager
// hands over the store and the defaults, and the service's progress window shows and closes.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include <QtTest/QTest>

#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/settings/UserDefaults.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/RawforgeManager.h"
#include "tessivane/windows/progress/ProgressWindow.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

// Calls method and runs the event loop until the reply has come.
Expected<Value::Array> callWhileShowing(ServiceConnection& connection, std::string_view method, Value::Array arguments) {
  // Shared with the reply callback, so the promise stays alive when the wait below times out and
  // this function returns. A late reply then still has a valid object to write to.
  auto promise = std::make_shared<std::promise<Expected<Value::Array>>>();
  std::future<Expected<Value::Array>> reply = promise->get_future();
  connection.call(method, std::move(arguments),
                  [promise](Expected<Value::Array> values) { promise->set_value(std::move(values)); });
  // A wait of zero seconds only polls the future, which leaves the thread free to run the event
  // loop. Blocking in get() here would stop the main queue, and with it any window work the
  // service asks for during the call.
  bool ready = QTest::qWaitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                               testing::guiWaitLimitMs);
  if (!ready) return unexpected(Error::timedOut("no reply from the service"));
  return reply.get();
}

Value referenceTo(const std::filesystem::path& path) { return FileReference::toFile(path)->toValue(); }

TEST(ProgressWindowImport, ATextSpectrumImportShowsAndClosesTheWindow) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  testing::TemporaryFolder folder("progress-import");
  UserDefaults defaults(folder.path() / "defaults.json");
  defaults.registerDefaults({{"NumberOfXLabelDigits", 3}});
  // Guards the list of windows, because the factory below may be called on a thread other than the
  // one running the test.
  std::mutex windowsMutex;
  std::vector<std::shared_ptr<ProgressWindowManager>> windows;
  auto manager = RawforgeManager::make(
      [&] {
        // The factory keeps a second reference to each window manager, so the test can still
        // inspect the window after the import has let go of it.
        auto window = ProgressWindowManager::make(ProgressWindowManager::Options::forConnection());
        std::lock_guard lock(windowsMutex);
        windows.push_back(window);
        return window;
      },
      [&delegate] { return delegate.URLForStore(); }, defaults);
  Expected<std::shared_ptr<ServiceConnection>> launched = ServiceConnection::launch(
      {"rawforge", TESSIVANE_RAWFORGE_DIR}, {manager->exportedObject(), RawforgeProtocol::interface()});
  ASSERT_TRUE(launched.has_value()) << launched.error().message();
  std::shared_ptr<ServiceConnection> connection = *launched;
  // The manager gets the connection before resume starts the traffic, so it is already set up when
  // the first call from the service arrives.
  manager->setConnectionToImportObject(connection);
  connection->resume();

  Expected<Value::Array> analysis =
      callWhileShowing(*connection, RawforgeProtocol::analyzeFilesForImport,
                       {Value(Value::Array{referenceTo(testing::testDataPath("massdata/DTAFile_test.dta"))})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  ASSERT_EQ((*analysis)[0].arrayValue()->size(), 1u);
  // Import takes the entry that analysis returned, not the file reference itself, so the two calls
  // must run in this order. The size check above makes sure there is an entry to take.
  Expected<Value::Array> imported = callWhileShowing(*connection, RawforgeProtocol::importMassDataFiles,
                                                     {Value(Value::Array{(*analysis)[0].arrayValue()->front()})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  // The third reply value lists the errors. The message reads its first element, which is valid
  // because the streamed part is evaluated only when the assertion fails, that is, when the list
  // is not empty.
  ASSERT_TRUE((*imported)[2].arrayValue()->empty())
      << errorFromValue((*imported)[2].arrayValue()->front())->description();
  EXPECT_EQ((*imported)[0].arrayValue()->size(), 1u) << "one spectrum";
  EXPECT_EQ((*imported)[3], Value(false));

  std::shared_ptr<ProgressWindowManager> window;
  {
    std::lock_guard lock(windowsMutex);
    ASSERT_EQ(windows.size(), 1u) << "one window for the import";
    window = windows.front();
  }
  // The window pointer can still be null, so it is tested before the visibility. Being hidden does
  // not yet prove that the window was ever shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->window() != nullptr && !window->window()->isVisible(); },
                              testing::guiWaitLimitMs));
  // This is the manager's own mark, not the widget's state. It stays set when an update orders the
  // window out, so it tells a window that was shown and closed from one that never appeared.
  EXPECT_TRUE(window->windowVisibility()) << "it was shown";
  EXPECT_EQ(window->shownState().messageText, "Importing Mass Data");
  EXPECT_EQ(manager->progressManager(), nullptr);

  // The connection is ended first, and then the service process gets up to two minutes to exit, so
  // that no process outlives the test.
  connection->invalidate();
  EXPECT_TRUE(connection->waitForProcessExit(std::chrono::minutes(2)).has_value());
}

}  // namespace
}  // namespace tessivane
