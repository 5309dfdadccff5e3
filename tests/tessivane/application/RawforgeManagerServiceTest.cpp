// The manager on a real connection, to a small service that plays the MS data import service's
// progress: the window opens, shows the service's steps, its Cancel reaches the service, and the
// window closes before the reply; a Cancel after the connection has gone sends nothing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/RawforgeManager.h"

namespace tessivane {
namespace {

constexpr std::chrono::minutes progressServicePatience{2};

// A progress manager whose state the test can wait for.
class ObservedProgressManager final : public ProgressManager {
public:
  bool waitUntil(const std::function<bool(const ProgressState&)>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, progressServicePatience, [&] { return condition(shown_); });
  }

protected:
  void present(const ProgressUpdate&, const ProgressState& state) override {
    std::lock_guard lock(mutex_);
    shown_ = state;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  ProgressState shown_;
};

TEST(RawforgeManagerService, OpensUpdatesCancelsAndCloses) {
  testing::TemporaryFolder folder("progress-service");
  UserDefaults defaults(folder.path() / "defaults.json");
  auto window = std::make_shared<ObservedProgressManager>();
  auto manager = RawforgeManager::make([window] { return window; }, [] { return std::filesystem::path(); }, defaults);
  Expected<std::shared_ptr<ServiceConnection>> launched = ServiceConnection::launch(
      {"tessivane-progress-test-service", TESSIVANE_PROGRESS_TEST_SERVICE_DIR},
      {manager->exportedObject(), RawforgeProtocol::interface()});
  ASSERT_TRUE(launched.has_value()) << launched.error().message();
  std::shared_ptr<ServiceConnection> connection = *launched;
  manager->setConnectionToImportObject(connection);
  connection->resume();

  std::promise<Expected<Value::Array>> replied;
  connection->call(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{})},
                   [&replied](Expected<Value::Array> reply) { replied.set_value(std::move(reply)); });
  ASSERT_TRUE(window->waitUntil([](const ProgressState& state) { return state.infoText == "2 files read"; }));
  ProgressState shown = window->state();
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.messageText, "Importing Mass Data");
  EXPECT_EQ(shown.maximumIndicatorValue, 2);
  EXPECT_EQ(shown.indicatorValue, 2);
  ASSERT_TRUE(window->isCancellable()) << "the service turned Cancel on";

  window->cancel();  // the user's Cancel
  std::future<Expected<Value::Array>> reply = replied.get_future();
  ASSERT_EQ(reply.wait_for(progressServicePatience), std::future_status::ready);
  Expected<Value::Array> values = reply.get();
  ASSERT_TRUE(values.has_value()) << values.error().message();
  EXPECT_EQ(values->back(), Value(true)) << "the cancellation reached the service";
  EXPECT_FALSE(window->state().visible) << "closed before the reply";
  EXPECT_EQ(manager->progressManager(), nullptr);

  connection->invalidate();
  ASSERT_TRUE(connection->waitForProcessExit(progressServicePatience).has_value());
  connection.reset();
  window->cancel();  // after the service has gone: nothing to send to, nothing breaks
}

}  // namespace
}  // namespace tessivane
