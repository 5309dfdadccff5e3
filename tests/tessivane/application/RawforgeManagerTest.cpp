// The manager the application exports to an import service, without a service: it names the store
// and hands over only its registered defaults; it opens, updates and closes the progress window by
// the progress dictionary, in order, and never lets an update reach a window it does not hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/IdforgeManager.h"
#include "tessivane/application/RawforgeManager.h"

namespace tessivane {
namespace {

// Drives the manager directly, as a service would through the connection, and reads the results
// from recording windows. makeManager passes callbacks into this fixture, so a window made by an
// open lands in the list and the store path is looked up when asked for. Progress updates reach a
// window only between an open and its close, and the tests compare the recorded state or the
// number of updates to see what arrived. The replies about store and defaults need no window.
class RawforgeManagerTest : public ::testing::Test {
protected:
  std::shared_ptr<RawforgeManager> makeManager() {
    return RawforgeManager::make(
        [this] {
          windows.push_back(std::make_shared<RecordingProgressManager>());
          return windows.back();
        },
        [this] { return storeFile; }, defaults);
  }

  // Refers to the latest window, so a test must have opened one before calling it.
  RecordingProgressManager& window() { return *windows.back(); }

  testing::TemporaryFolder folder{"import-manager"};
  UserDefaults defaults{folder.path() / "defaults.json"};
  // Empty unless a test sets it; because the callback reads it at each call, a test may change it
  // after the manager is made.
  std::filesystem::path storeFile;
  std::vector<std::shared_ptr<RecordingProgressManager>> windows;
};

TEST_F(RawforgeManagerTest, AppliesTheProgressDictionaryByItsTable) {
  auto manager = makeManager();
  manager->updateProgressManager({{"message", "before the open"}});
  EXPECT_TRUE(windows.empty()) << "an update before the open is dropped";
  manager->openProgressManager();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(manager->progressManager(), windows.back());
  EXPECT_EQ(window().state().messageText, "Importing Data");
  EXPECT_EQ(window().state().maximumIndicatorValue, 0) << "determinate, empty";
  EXPECT_TRUE(window().state().visible);

  // The counter is set, then raised, and only then put into the text: 3 + 2 gives "5 spectra".
  manager->updateProgressManager({{"setCounter1", 3}, {"incrementCounter1By", 2}, {"info", "%li spectra"}});
  EXPECT_EQ(window().state().infoText, "5 spectra");
  manager->updateProgressManager({{"incrementCounter2By", 1}, {"info", "%li of %li"}});
  EXPECT_EQ(window().state().infoText, "%li of %li") << "counter 2 alone: shown unformatted";
  // The earlier update did count although its text stayed unformatted: counter 1 goes from 5 to 6
  // and counter 2 from 1 to 2. With both counters in the dictionary, the first placeholder takes
  // counter 1 and the second counter 2.
  manager->updateProgressManager({{"incrementCounter1By", 1}, {"incrementCounter2By", 1}, {"info", "%ld of %d, %s %@ %n"}});
  EXPECT_EQ(window().state().infoText, "6 of 2, %s %@ %n") << "only integer placeholders are filled";
  manager->updateProgressManager({{"maximumIndicatorValue", 7.9}});
  EXPECT_EQ(window().state().maximumIndicatorValue, 7) << "its integer value";
  // The fraction is passed on as it is, unlike the maximum above, which the manager cuts to an
  // integer first.
  manager->updateProgressManager({{"incrementBy", 0.5}});
  EXPECT_EQ(window().updates().back(), (ProgressUpdate{ProgressUpdate::Kind::incrementIndicator, 0.5, {}}))
      << "the window rounds it";

  // The number of updates is compared, because an ignored entry must not reach the window at all,
  // not even as a change without effect.
  std::size_t before = window().updates().size();
  manager->updateProgressManager({{"maximumIndicatorValue", std::numeric_limits<double>::quiet_NaN()},
                                  {"setCounter2", 1e300},
                                  {"message", 5},
                                  {"unknown", "ignored"}});
  EXPECT_EQ(window().updates().size(), before) << "not a number, beyond range, a wrong kind, an unknown key";
}

TEST_F(RawforgeManagerTest, CancelEnabledByTheServiceReachesNoConnectionOnceItHasGone) {
  auto manager = makeManager();
  manager->openProgressManager();
  // A new window starts without Cancel; the button appears only when the service asks for it and
  // goes again on request.
  EXPECT_FALSE(window().isCancellable());
  manager->updateProgressManager({{"cancel", true}});
  EXPECT_TRUE(window().isCancellable());
  window().cancel();  // no connection: nothing is sent, nothing breaks
  manager->updateProgressManager({{"cancel", false}});
  EXPECT_FALSE(window().isCancellable());
}

TEST_F(RawforgeManagerTest, ASecondOpenClosesTheWindowItReplacesAndAfterTheCloseNothingArrives) {
  auto manager = makeManager();
  manager->openProgressManager();
  // Keeps the first window at hand, as window() refers to the second after the next open.
  std::shared_ptr<RecordingProgressManager> first = windows.back();
  manager->openProgressManager();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_FALSE(first->state().visible) << "not left on the screen";
  EXPECT_TRUE(window().state().visible);
  manager->closeProgressManager();
  EXPECT_FALSE(window().state().visible);
  EXPECT_EQ(manager->progressManager(), nullptr);
  // Counts what the closed window has received, so that both a late update and a repeated close
  // would show up as an extra entry.
  std::size_t before = window().updates().size();
  manager->updateProgressManager({{"message", "after the close"}});
  manager->closeProgressManager();
  EXPECT_EQ(window().updates().size(), before);
}

// Eight threads send 2,000 updates each, so the counter must end at exactly 16,000. The text must
// show that number too, which holds only if raising the counter and showing it are one unbroken
// step: otherwise an older, lower number could be shown last.
TEST_F(RawforgeManagerTest, CountersFromManyThreadsAreExact) {
  auto manager = makeManager();
  manager->openProgressManager();
  constexpr int threads = 8;
  constexpr int perThread = 2'000;
  std::vector<std::thread> senders;
  for (int thread = 0; thread < threads; ++thread)
    senders.emplace_back([&] {
      for (int step = 0; step < perThread; ++step)
        manager->updateProgressManager({{"incrementCounter1By", 1}, {"info", "%li spectra"}});
    });
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(window().state().counter1, threads * perThread);
  EXPECT_EQ(window().state().infoText, std::to_string(threads * perThread) + " spectra");
}

TEST_F(RawforgeManagerTest, NamesTheModelVersionAndTheStore) {
  storeFile = folder.path() / "Tessivane.storedata";
  // The temporary stream is closed at the end of the statement, so the file is on disk before the
  // manager looks for it.
  std::ofstream(storeFile) << "store";
  auto manager = makeManager();
  Value::Array reply = manager->sendObjectModelAndStoreURL();
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_EQ(reply[0], Value(std::string(tessivaneModelVersion)));
  Expected<FileReference> reference = FileReference::fromValue(reply[1]);
  ASSERT_TRUE(reference.has_value());
  // The second element is compared with a reference made directly from the same file.
  EXPECT_EQ(reply[1], FileReference::toFile(storeFile)->toValue());

  // The same manager sees the new path. A path without a file and an empty path both give a null
  // in second place, while the reply keeps its form.
  storeFile = folder.path() / "missing.storedata";
  EXPECT_TRUE(manager->sendObjectModelAndStoreURL()[1].isNull());
  storeFile.clear();
  EXPECT_TRUE(manager->sendObjectModelAndStoreURL()[1].isNull());
}

// The registered keys decide what is sent and the user's values fill them: 5 replaces the
// registered 3, the untouched key keeps true, and a stored key that was never registered stays
// out.
TEST_F(RawforgeManagerTest, HandsOverOnlyTheRegisteredKeysWithTheUsersValues) {
  defaults.registerDefaults({{"NumberOfXLabelDigits", 3}, {"displayInfoMessages", true}});
  ASSERT_TRUE(defaults.setObject("NumberOfXLabelDigits", Value(5)).has_value());
  ASSERT_TRUE(defaults.setObject("someOtherProgramsToken", Value("secret")).has_value());
  auto manager = makeManager();
  EXPECT_EQ(manager->sendUserDefaultsDictionary(),
            (Value::Dictionary{{"NumberOfXLabelDigits", 5}, {"displayInfoMessages", true}}));
}

// Compares the interface names of both managers, then walks the methods of the Rawforge protocol
// and looks each up in the Idforge manager's object, so that the two must answer the same calls.
TEST_F(RawforgeManagerTest, ExportsTheFiveMethodsOfItsProtocol) {
  auto rawforge = makeManager();
  auto idforge = IdforgeManager::make([] { return std::make_shared<RecordingProgressManager>(); },
                                      [] { return std::filesystem::path(); }, defaults);
  std::shared_ptr<ExportedObject> raw = rawforge->exportedObject();
  std::shared_ptr<ExportedObject> id = idforge->exportedObject();
  EXPECT_EQ(raw->interface().name(), RawforgeManagerProtocol::name);
  EXPECT_EQ(id->interface().name(), IdforgeManagerProtocol::name);
  for (const MethodDescription& method : RawforgeManagerProtocol::methods()) {
    // One-way methods and those with a reply are kept in separate handler tables, so the method's
    // kind selects where to look; a null handler means it is not answered.
    bool answered = method.isOneWay() ? id->oneWayHandler(method.name) != nullptr : id->callHandler(method.name) != nullptr;
    EXPECT_TRUE(answered) << method.name;
  }
}

}  // namespace
}  // namespace tessivane
